// Send sessions against a scripted receiver on loopback.
#include "send_fixture.h"

#include "core/lan/api_route.h"
#include "core/lan/conversation_key.h"
#include "support/error_print.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <functional>

namespace qm::test {
namespace {

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// The route without its query, so "/x/upload?token=1" gives "/x/upload". The handler matches on
// the end of the route, which a query would hide.
QByteArray path(const Request& request) {
    const qsizetype mark = request.target.indexOf('?');
    return mark < 0 ? request.target : request.target.first(mark);
}
// Without a question mark the query is empty, so looking up a key gives an empty value and not an
// error.
QUrlQuery query(const Request& request) {
    const qsizetype mark = request.target.indexOf('?');
    return mark < 0 ? QUrlQuery() : QUrlQuery(QString::fromUtf8(request.target.mid(mark + 1)));
}
OrderedJson json(const QByteArray& body) { return OrderedJson::parse(body.toStdString()); }

// The offered file ids in offer order.
std::vector<std::string> offeredIds(const Request& offer) {
    std::vector<std::string> ids;
    // The files object is kept in a variable because items() only refers to it; iterating over a
    // temporary would leave the loop reading a destroyed object.
    const OrderedJson files = json(offer.body).at("files");
    for (const auto& [id, file] : files.items()) ids.push_back(id);
    return ids;
}

// A version-2 receiver: answers the offer with `answerOffer` and each upload with `answerUpload`
// (given the upload's position), recording uploads.
class ScriptedReceiver {
public:
    // Accepts every offered file with a token made from its id and names the session "remote-1".
    // Tests rely on both: the uploads must carry "token-" plus the id, and cancels must name
    // "remote-1".
    std::function<std::optional<Response>(const Request&)> answerOffer = [](const Request& offer) {
        OrderedJson tokens = OrderedJson::object();
        for (const std::string& id : offeredIds(offer)) tokens[id] = "token-" + id;
        return Response{200, "application/json", QByteArray::fromStdString(
                                                     OrderedJson{{"sessionId", "remote-1"}, {"files", tokens}}.dump())};
    };
    // Gets the zero-based position of the upload. Returning no response leaves the request
    // hanging, which is how tests hold a session open.
    std::function<std::optional<Response>(int index)> answerUpload = [](int) { return Response{}; };
    // In order of arrival. Clearing this list also restarts the positions passed to answerUpload.
    std::vector<Request> uploads;
    std::vector<Request> cancels;
    std::optional<Request> offer;

    explicit ScriptedReceiver(const QString& address = QStringLiteral("127.0.0.1")) : server(serverOptions(address), handler()) {}

    // Declared after the callbacks and lists because its handler uses them: members are built in
    // this order and destroyed in reverse, so the server never outlives what it reads.
    TestHttpServer server;

private:
    static TestHttpServer::Options serverOptions(const QString& address) {
        TestHttpServer::Options options;
        options.address = QHostAddress(address);
        return options;
    }
    TestHttpServer::Handler handler() {
        // Captures this, so a receiver must stay where it was built and not be copied or moved.
        return [this](const Request& r) -> std::optional<Response> {
                              // The two endings are the version 2 and version 1 names of the same
                              // step; the same goes for the uploads below.
                              if (path(r).endsWith("/prepare-upload") || path(r).endsWith("/send-request")) {
                                  // Stored before the answer is chosen, so a test can read the
                                  // offer even when it was refused or left hanging. Only the
                                  // latest offer is kept.
                                  offer = r;
                                  return answerOffer(r);
                              }
                              // The leading slash matters: "/prepare-upload" doesn't end with
                              // "/upload", nor "/send-request" with "/send".
                              if (path(r).endsWith("/upload") || path(r).endsWith("/send")) {
                                  uploads.push_back(r);
                                  // The request has just been added, so size minus one is its own
                                  // position: 0 for the first upload.
                                  return answerUpload(static_cast<int>(uploads.size()) - 1);
                              }
                              if (path(r).endsWith("/cancel")) {
                                  cancels.push_back(r);
                                  return Response{};
                              }
                              return Response{404, "application/json", R"({"message":"Not found"})"};
                          };
    }
};

class SendSessionTest : public SendFixture {
protected:
    // Waits for the session's future, so it suits only sessions that end by themselves. Tests with
    // a hanging answer call startSession directly.
    Status send(const std::vector<CrossFile>& files, const Device& target) {
        return await(sender_->startSession(files, target));
    }
    std::vector<QString> logged(const LogCapture& logs) const {
        std::vector<QString> lines;
        for (const LogRecord& record : logs.records(QStringLiteral("Send"))) lines.push_back(record.message);
        return lines;
    }
    static bool contains(const std::vector<QString>& lines, const QString& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // TearDown drops the sender before this member is destroyed, so the sender is gone by the time
    // the receiver closes.
    ScriptedReceiver receiver_;
};

TEST_F(SendSessionTest, RefusedOrFailedOffersKeepTheSessionWithItsStatus) {
    struct Case {
        const char* name;
        std::optional<Response> answer;  // none: no receiver at all
        SessionStatus status;
        // None here means that the exact error isn't compared. A session finished with errors must
        // still carry one, which the loop checks separately.
        std::optional<Error> error;
    };
    // The expected texts show how an error is worded: the status in brackets, then the "message"
    // of a JSON answer, else the plain body, else a fixed phrase when the body is empty. 403 and
    // 409 become statuses of their own instead of errors.
    const std::vector<Case> cases{
        {"declined", Response{403, "application/json", R"({"message":"File request declined by recipient"})"},
         SessionStatus::declined, std::nullopt},
        {"busy", Response{409, "application/json", R"({"message":"Blocked by another session"})"},
         SessionStatus::recipientBusy, std::nullopt},
        {"bad request", Response{400, "application/json", R"({"message":"Request must contain at least one file"})"},
         SessionStatus::finishedWithErrors,
         Error{QStringLiteral("[400] Request must contain at least one file"), ErrorKind::httpStatus, 400}},
        {"invalid state", Response{500, "application/json", R"({"message":"Server is in invalid state"})"},
         SessionStatus::finishedWithErrors, Error{QStringLiteral("[500] Server is in invalid state"), ErrorKind::httpStatus, 500}},
        {"text answer", Response{500, "text/plain", "broken"}, SessionStatus::finishedWithErrors,
         Error{QStringLiteral("[500] broken"), ErrorKind::httpStatus, 500}},
        {"empty error", Response{502, "text/plain", ""}, SessionStatus::finishedWithErrors,
         Error{QStringLiteral("[502] no message in the answer"), ErrorKind::httpStatus, 502}},
        {"unreadable answer", Response{200, "application/json", R"({"sessionId":1})"},
         SessionStatus::finishedWithErrors, std::nullopt},
    };
    const CrossFile a = chosen(QStringLiteral("a.txt"), "a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiver_.answerOffer = [&](const Request&) { return c.answer; };
        receiver_.uploads.clear();
        // The future reports success even for a refused offer; the refusal shows only in the
        // session's status and error.
        ASSERT_TRUE(send({a}, peer(receiver_.server.port())).ok());
        // A copy, because closeSession below removes the original from the state.
        const SendSessionState session = onlySession();
        EXPECT_EQ(session.status, c.status);
        if (c.error) {
            EXPECT_EQ(session.error, c.error);
        }
        if (c.status == SessionStatus::finishedWithErrors) {
            EXPECT_TRUE(session.error.has_value());
        }
        // A refused offer leaves the files as they were, neither failed nor skipped.
        EXPECT_EQ(session.files.front().second->status, FileStatus::queue);
        EXPECT_TRUE(receiver_.uploads.empty());
        EXPECT_EQ(screens_.opened.back().page, QStringLiteral("send"));
        // A refused session stays until it is closed, and the next turn's onlySession expects
        // exactly one.
        sender_->closeSession(session.sessionId);
        EXPECT_TRUE(sender_->state().empty());
    }
    EXPECT_EQ(screens_.popsToRoot, 0);
    EXPECT_TRUE(historyRows().empty());
    EXPECT_TRUE(gonePeers_.empty());  // a receiver that answers, however, is there

    // Nobody listening: the client's own failure text, and the peer is known to be gone.
    quint16 closedPort = 0;
    {
        // Binding a server and letting it go at the end of the block yields a port number on which
        // nothing listens any more.
        TestHttpServer gone;
        closedPort = gone.port();
    }
    ASSERT_TRUE(send({a}, peer(closedPort)).ok());
    EXPECT_EQ(onlySession().status, SessionStatus::finishedWithErrors);
    // The bracketed status is put only before errors that a receiver answered, so its absence
    // shows that no HTTP answer was involved.
    EXPECT_FALSE(onlySession().error->message.startsWith(u'['));
    EXPECT_EQ(onlySession().error->kind, ErrorKind::unreachable);
    ASSERT_EQ(gonePeers_.size(), 1u);
    EXPECT_EQ(gonePeers_[0].port, closedPort);
}

TEST_F(SendSessionTest, AnOfferAnsweredWithNothingSelectedFinishesAtOnce) {
    ASSERT_TRUE(await(selection_->addMessage(QStringLiteral("just a note"))).ok());
    // A 204 has no body and so no token map: the receiver took the offer but wants none of the
    // files.
    receiver_.answerOffer = [](const Request&) { return Response{204, "application/json", ""}; };

    ASSERT_TRUE(send(selection_->state(), peer(receiver_.server.port())).ok());
    // Unlike a refused offer, this one leaves no session behind for the user to close.
    EXPECT_TRUE(sender_->state().empty());
    // Not delivered: the note stays, marked as turned down, and waits for the user.
    ASSERT_EQ(selection_->state().size(), 1u);
    EXPECT_EQ(selection_->state().front().notSent, SendOutcome::skipped);
    // Although the note is still in the selection, its mark keeps it out of the next automatic
    // send.
    EXPECT_TRUE(selection_->readyToSend().empty());
    // One pop, for the finish. The accepted case below counts two, because it also pops before
    // opening the progress screen.
    EXPECT_EQ(screens_.popsToRoot, 1);
    ASSERT_EQ(screens_.opened.size(), 1u);  // the send screen only
    EXPECT_EQ(screens_.opened[0].page, QStringLiteral("send"));
    EXPECT_FALSE(screens_.opened[0].showAppBar);
    EXPECT_TRUE(screens_.opened[0].closeSessionOnClose);
    EXPECT_TRUE(receiver_.uploads.empty());

    // A single typed text travels with its content as preview.
    ASSERT_TRUE(receiver_.offer);
    const OrderedJson offer = json(receiver_.offer->body);
    EXPECT_EQ(offer.at("info").at("alias"), "Sender");
    EXPECT_EQ(offer.at("info").at("protocol"), "http");
    const OrderedJson file = offer.at("files").begin().value();
    EXPECT_EQ(file.at("preview"), "just a note");
    EXPECT_EQ(file.at("fileType"), "text/plain");
    // "just a note" is 11 bytes long.
    EXPECT_EQ(file.at("size"), 11);
}

TEST_F(SendSessionTest, AcceptedFilesAreUploadedInOrderAndRecorded) {
    account_.signedIn = true;
    // peer() has this did, so the receiver counts as the user's own device and the cloud records
    // checked at the end are written.
    account_.ownDid = QStringLiteral("sp_peer");
    sendMode_ = SendMode::multiple;
    LogCapture logs;
    const CrossFile photo = chosen(QStringLiteral("photo.jpg"), QByteArray(300000, 'p'));
    ASSERT_TRUE(await(selection_->addMessage(QStringLiteral("hello"))).ok());
    // Taken from the selection so that the typed text goes out as the entry the selection made of
    // it, between two files from disk.
    const CrossFile text = selection_->state().front();
    const CrossFile doc = chosen(QStringLiteral("doc.pdf"), "%PDF");

    ASSERT_TRUE(send({photo, text, doc}, peer(receiver_.server.port())).ok());

    // The offer: no preview beside other files, file types as MIME types, times as given.
    const OrderedJson offer = json(receiver_.offer->body);
    // The ids are made by the sender, so they are read from the offer; position i here belongs to
    // position i in the bodies and types below.
    const std::vector<std::string> ids = offeredIds(*receiver_.offer);
    ASSERT_EQ(ids.size(), 3u);
    const OrderedJson first = offer.at("files").at(ids[0]);
    EXPECT_EQ(first.at("fileName"), "photo.jpg");
    EXPECT_EQ(first.at("fileType"), "image/jpeg");
    EXPECT_EQ(first.at("lastModifiedMilli"), *photo.lastModifiedMilli);
    EXPECT_FALSE(first.contains("preview"));
    EXPECT_FALSE(offer.at("files").at(ids[1]).contains("preview"));

    ASSERT_EQ(receiver_.uploads.size(), 3u);
    const std::vector<QByteArray> bodies{QByteArray(300000, 'p'), "hello", "%PDF"};
    const std::vector<QByteArray> types{"image/jpeg", "text/plain", "application/pdf"};
    // One index runs through ids, bodies and types, which checks the order as well as the content.
    // For i = 1 the upload must carry the second id and its token, the type text/plain, a length
    // of 5 and the body "hello".
    for (size_t i = 0; i < 3; ++i) {
        const Request& upload = receiver_.uploads[i];
        EXPECT_EQ(path(upload), "/api/parcelnet/v2/upload");
        EXPECT_EQ(query(upload).queryItemValue(QStringLiteral("sessionId")), QStringLiteral("remote-1"));
        EXPECT_EQ(query(upload).queryItemValue(QStringLiteral("fileId")), QString::fromStdString(ids[i]));
        EXPECT_EQ(query(upload).queryItemValue(QStringLiteral("token")), QString::fromStdString("token-" + ids[i]));
        EXPECT_EQ(upload.headers.value("content-type"), types[i]);
        EXPECT_EQ(upload.headers.value("content-length"), QByteArray::number(bodies[i].size()));
        EXPECT_EQ(upload.body, bodies[i]);
    }

    EXPECT_TRUE(sender_->state().empty());
    // The session is already gone here, but the selection may empty slightly later.
    ASSERT_TRUE(processEventsUntil([&] { return selection_->state().empty(); }));
    ASSERT_EQ(screens_.opened.size(), 2u);
    // The progress page must open for the same session id as the send page before it.
    EXPECT_EQ(screens_.opened[1], (FakeSendScreens::Opened{QStringLiteral("progress"), true, false,
                                                           screens_.opened[0].sessionId}));
    EXPECT_EQ(screens_.popsToRoot, 2);  // before the progress screen, and when finished
    EXPECT_EQ(progress_.getFinishedCount(screens_.opened[0].sessionId), 0);  // removed with the session

    const std::vector<QString> lines = logged(logs);
    EXPECT_TRUE(contains(lines, QStringLiteral("Sending photo.jpg")));
    EXPECT_TRUE(contains(lines, QStringLiteral("Transfer finished and session removed.")));

    const auto rows = historyRows();
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.msgEntityType, QStringLiteral("fileSend"));
        EXPECT_EQ(row.receiverAlias, QStringLiteral("Peer"));
        EXPECT_EQ(row.receiverDeviceId, QStringLiteral("sp_peer"));
    }
    // One record for each file, in the order sent. The type codes follow the files: 10 for the
    // photo, 13 for the typed text and 12 for the PDF.
    ASSERT_EQ(account_.files.size(), 3u);
    EXPECT_EQ(account_.files[0].fileType, 10);
    EXPECT_EQ(account_.files[1].fileType, 13);
    EXPECT_EQ(account_.files[2].fileType, 12);
    EXPECT_EQ(account_.files[0].maxDownloadTimes, -1);
    EXPECT_EQ(account_.files[0].isUpload, true);
    EXPECT_EQ(account_.files[0].fileLocalPath, photo.path);
    // First and last file share one message id, and the single message below carries the same one.
    EXPECT_EQ(account_.files[0].msgId, account_.files[2].msgId);

    // A session of three files makes one message, not three.
    ASSERT_EQ(account_.messages.size(), 1u);
    const CloudMsgData& message = account_.messages[0];
    EXPECT_EQ(message.msgId, account_.files[0].msgId);
    EXPECT_EQ(message.msgType, 1);
    EXPECT_EQ(message.sourceType, 1);
    EXPECT_EQ(message.senderDeviceId, QStringLiteral("sp_self"));
    EXPECT_EQ(message.receiverDeviceId, QStringLiteral("sp_peer"));
    EXPECT_EQ(message.chatSearchKey, generateConversationKey(QStringLiteral("sp_self"), QStringLiteral("sp_peer")));
    // The message body is JSON of its own whose "files" array lists the files in order, so index 1
    // is the typed text.
    const QJsonArray listed = QJsonDocument::fromJson(message.msgData.toUtf8()).object().value(u"files").toArray();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[1].toObject().value(u"fileName").toString(), text.name);
}

TEST_F(SendSessionTest, FilesTheReceiverDidNotAcceptAreSkipped) {
    receiver_.answerOffer = [](const Request& offer) {
        const std::vector<std::string> ids = offeredIds(offer);
        // Accepts the first and third file and adds an id that was never offered, which must not
        // disturb the session.
        const OrderedJson tokens{{ids[0], "t0"}, {ids[2], "t2"}, {"unknown", "tx"}};
        return Response{200, "application/json",
                        QByteArray::fromStdString(OrderedJson{{"sessionId", "s"}, {"files", tokens}}.dump())};
    };
    receiver_.answerUpload = [](int) { return std::nullopt; };  // keep the session open to look at it
    const std::vector<CrossFile> files{chosen(QStringLiteral("1.txt"), "1"), chosen(QStringLiteral("2.txt"), "2"),
                                       chosen(QStringLiteral("3.txt"), "3")};
    // Not awaited, because the first upload hangs and the future would not complete before the
    // cancel below.
    sender_->startSession(files, peer(receiver_.server.port()));
    ASSERT_TRUE(processEventsUntil([&] { return receiver_.uploads.size() == 1; }));
    const SendSessionState session = onlySession();
    EXPECT_EQ(session.status, SessionStatus::sending);
    EXPECT_EQ(session.remoteSessionId, QStringLiteral("s"));
    EXPECT_TRUE(session.startTime.has_value());
    // The uploads go one after another: with the first still open, the accepted third file waits
    // in the queue while the second is already marked as skipped.
    EXPECT_EQ(session.files[0].second->status, FileStatus::sending);
    EXPECT_EQ(session.files[1].second->status, FileStatus::skipped);
    EXPECT_FALSE(session.files[1].second->token.has_value());
    EXPECT_EQ(session.files[2].second->status, FileStatus::queue);
    EXPECT_EQ(session.files[2].second->token, QStringLiteral("t2"));

    receiver_.answerUpload = [](int) { return Response{}; };
    ASSERT_TRUE(await(sender_->cancelSession(session.sessionId)).ok());
    receiver_.answerUpload = [](int) { return Response{}; };
    const std::vector<CrossFile> again{files[0], files[1], files[2]};
    // Offers the same files again, this time with answers. The session is removed as finished, so
    // a skipped file doesn't count as an error.
    ASSERT_TRUE(send(again, peer(receiver_.server.port())).ok());
    EXPECT_TRUE(sender_->state().empty());
    // Of the second session, the skipped file has neither an upload nor a history entry.
    EXPECT_EQ(receiver_.uploads.size(), 3u);
    // Position 0 is the hanging upload of the first session; the second session added "1" and "3"
    // at positions 1 and 2.
    EXPECT_EQ(receiver_.uploads[2].body, "3");
}

TEST_F(SendSessionTest, AFailingFileDoesNotStopTheOthers) {
    const CrossFile a = chosen(QStringLiteral("a.txt"), "a");
    const CrossFile b = chosen(QStringLiteral("b.txt"), "b");
    const CrossFile c = chosen(QStringLiteral("c.txt"), "c");
    // Only a and b enter the selection and c is sent without being in it, so the entry left at the
    // end can only be b.
    ASSERT_TRUE(await(selection_->addFilePaths({*a.path, *b.path})).ok());
    receiver_.answerUpload = [](int index) {
        // Position 1 is b.txt, since the files go in offer order.
        if (index == 1) return Response{500, "application/json", R"({"message":"Could not save file"})"};
        return Response{};
    };
    LogCapture logs;
    ASSERT_TRUE(send({a, b, c}, peer(receiver_.server.port())).ok());

    // All three were tried, so a 500 on one file ends only that file.
    ASSERT_EQ(receiver_.uploads.size(), 3u);
    const SendSessionState session = onlySession();
    EXPECT_EQ(session.status, SessionStatus::finishedWithErrors);
    EXPECT_TRUE(session.endTime.has_value());
    EXPECT_EQ(session.files[0].second->status, FileStatus::finished);
    EXPECT_EQ(session.files[1].second->status, FileStatus::failed);
    EXPECT_EQ(session.files[1].second->error, Error(QStringLiteral("[500] Could not save file"), ErrorKind::httpStatus, 500));
    EXPECT_EQ(session.files[2].second->status, FileStatus::finished);
    // Counts the delivered files only, while the history below also has a row for the failed one.
    EXPECT_EQ(progress_.getFinishedCount(session.sessionId), 2);
    EXPECT_EQ(historyRows().size(), 3u);
    // The delivered file left the pending list; the failed one stays, marked.
    ASSERT_EQ(selection_->state().size(), 1u);
    EXPECT_EQ(selection_->state().front().path, b.path);
    EXPECT_EQ(selection_->state().front().notSent, SendOutcome::failed);
    EXPECT_TRUE(contains(logged(logs), QStringLiteral("Error while sending file b.txt")));
    EXPECT_TRUE(contains(logged(logs), QStringLiteral("Transfer finished with errors.")));
}

// A receiver that takes an upload and never answers it, on its own address: the upload ends
// within the transfer client's idle bound (made short here) as failed, with an error naming the
// bound, and the files after it still go. The offer, which waits for the receiver's user, is not
// bound by it.
TEST_F(SendSessionTest, AnUploadThatStallsEndsWithinTheIdleBoundAndTheSessionShowsIt) {
    RequestBounds bounds = dio_bounds::transfer;
    bounds.idle = std::chrono::seconds(1);
    // Must happen before the session starts: the sender asks for its clients through a callback
    // that copies dio_ as it is then. Only the transfer client gets the short bound.
    dio_.transferClient = createDio(bounds, sharedTestIdentity(), engine_);
    ScriptedReceiver stalling(QStringLiteral("127.0.0.89"));
    // Stops here if the second loopback address can't be bound, instead of failing later as an
    // unreachable peer.
    ASSERT_TRUE(stalling.server.listening());
    // A copy of the accepting answer, taken before the member is replaced. Calling the member from
    // inside the new lambda would call the lambda itself again.
    const auto answerOffer = stalling.answerOffer;
    stalling.answerOffer = [answerOffer](const Request& offer) -> std::optional<Response> {
        // 1.5 s against the idle bound of 1 s: were the offer under that bound too, the session
        // would end before any upload.
        QThread::msleep(1500);  // the user deciding, longer than the idle bound
        return answerOffer(offer);
    };
    stalling.answerUpload = [](int index) -> std::optional<Response> {
        // Only the first upload stalls, so the second one shows that the session moves on.
        if (index == 0) return std::nullopt;
        return Response{};
    };
    const CrossFile a = chosen(QStringLiteral("a.bin"), QByteArray(4 << 20, 'a'));
    const CrossFile b = chosen(QStringLiteral("b.txt"), "b");
    Device target = peer(stalling.server.port());
    // peer() fills in the usual loopback address, so the target has to be pointed at this
    // receiver's own.
    target.ip = QStringLiteral("127.0.0.89");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(send({a, b}, target).ok());
    // Well above the 1.5 s of deciding plus the 1 s bound, which leaves room for a slow machine
    // but still catches an upload that waits far longer.
    EXPECT_LT(clock.elapsed(), 15000);

    ASSERT_EQ(stalling.uploads.size(), 2u);
    const SendSessionState session = onlySession();
    EXPECT_EQ(session.status, SessionStatus::finishedWithErrors);
    EXPECT_EQ(session.files[0].second->status, FileStatus::failed);
    // An absent error becomes an empty one, so the checks below fail with a message instead of
    // reading an empty optional.
    const Error stalled = session.files[0].second->error.value_or(Error{});
    EXPECT_TRUE(stalled.message.contains(QStringLiteral("for 1 s"))) << stalled.message.toStdString();
    EXPECT_EQ(stalled.kind, ErrorKind::timeout);
    EXPECT_EQ(session.files[1].second->status, FileStatus::finished);
}

TEST_F(SendSessionTest, AHistoryThatCannotBeWrittenEndsTheTransferWithItsError) {
    account_.signedIn = true;
    account_.ownDid = QStringLiteral("sp_peer");
    // Without its table the history write fails, while the uploads themselves still succeed at the
    // receiver.
    ASSERT_TRUE(await(database().run([](SqliteConnection& c) { c.exec("DROP TABLE message_entity_tb"); })).ok());
    LogCapture logs;
    const Status ended = send({chosen(QStringLiteral("1.txt"), "1"), chosen(QStringLiteral("2.txt"), "2"),
                               chosen(QStringLiteral("3.txt"), "3")},
                              peer(receiver_.server.port()));

    // Here the future itself fails, unlike for a refused offer or a failed upload, where it is ok
    // and only the session tells.
    ASSERT_FALSE(ended.ok());
    const SendSessionState session = onlySession();
    EXPECT_EQ(session.status, SessionStatus::finishedWithErrors);
    EXPECT_EQ(session.error, ended.error());
    EXPECT_TRUE(session.endTime.has_value());
    // Uploads run ahead of the records, so how many went before the failure was learnt varies.
    EXPECT_GE(receiver_.uploads.size(), 1u);
    // Each file sent has no record, so it failed, saying why.
    std::size_t failedFiles = 0;
    // Files that were not uploaded are passed over, and the count must then match the uploads the
    // receiver saw. This holds whether one or all three went out before the failure was known.
    for (const auto& [id, file] : session.files) {
        if (file->status != FileStatus::failed) continue;
        ++failedFiles;
        EXPECT_EQ(file->error, session.error) << id.toStdString();
    }
    EXPECT_EQ(failedFiles, receiver_.uploads.size());
    // The account is signed in and the device is its own, so only the failed history write can
    // have kept these records away.
    EXPECT_TRUE(account_.files.empty());
    EXPECT_TRUE(account_.messages.empty());
    EXPECT_FALSE(contains(logged(logs), QStringLiteral("Transfer finished and session removed.")));
}

TEST_F(SendSessionTest, AFileThatChangedSizeSinceItWasChosenFailsAlone) {
    // chosen() notes each file's size, 4 bytes, at this moment; the rewrites below make the noted
    // size wrong.
    const CrossFile grown = chosen(QStringLiteral("grown.bin"), "1234");
    const CrossFile shrunk = chosen(QStringLiteral("shrunk.bin"), "1234");
    const CrossFile gone = chosen(QStringLiteral("gone.bin"), "1234");
    const CrossFile steady = chosen(QStringLiteral("steady.bin"), "1234");
    // Rewriting under the same name changes the size to 6 bytes, and the next line's to 2.
    file(QStringLiteral("grown.bin"), "123456");
    file(QStringLiteral("shrunk.bin"), "12");
    QFile::remove(*gone.path);

    ASSERT_TRUE(send({grown, shrunk, gone, steady}, peer(receiver_.server.port())).ok());
    // Only the steady file reaches the receiver: the others fail before a request is made, so no
    // partial or overlong body is sent.
    ASSERT_EQ(receiver_.uploads.size(), 1u);
    EXPECT_EQ(receiver_.uploads[0].body, "1234");
    const SendSessionState session = onlySession();
    EXPECT_EQ(session.status, SessionStatus::finishedWithErrors);
    EXPECT_EQ(session.files[0].second->error.value_or(Error{}).message,
              *grown.path + QStringLiteral(" changed size since it was chosen: 4 bytes then, 6 bytes now"));
    EXPECT_EQ(session.files[1].second->error.value_or(Error{}).message,
              *shrunk.path + QStringLiteral(" changed size since it was chosen: 4 bytes then, 2 bytes now"));
    // Only the path is checked here, not the full wording of the error for a missing file.
    EXPECT_TRUE(session.files[2].second->error->message.contains(*gone.path));
    EXPECT_EQ(session.files[3].second->status, FileStatus::finished);
}

TEST_F(SendSessionTest, AVersionOnePeerGetsTheOldPathsAndForms) {
    receiver_.answerOffer = [](const Request& offer) {
        OrderedJson tokens = OrderedJson::object();
        for (const std::string& id : offeredIds(offer)) tokens[id] = "v1-" + id;
        // A version 1 answer is the bare map from id to token, without the session id that version
        // 2 wraps around it.
        return Response{200, "application/json", QByteArray::fromStdString(tokens.dump())};
    };
    const CrossFile photo = chosen(QStringLiteral("p.png"), "png");
    ASSERT_TRUE(send({photo}, peer(receiver_.server.port(), QStringLiteral("1.0"))).ok());

    EXPECT_EQ(path(*receiver_.offer), "/api/parcelnet/v1/send-request");
    // Version 1 names the kind of file, "image", where version 2 sends a MIME type such as
    // "image/jpeg".
    EXPECT_EQ(json(receiver_.offer->body).at("files").begin().value().at("fileType"), "image");
    ASSERT_EQ(receiver_.uploads.size(), 1u);
    EXPECT_EQ(path(receiver_.uploads[0]), "/api/parcelnet/v1/send");
    // With no session id in the answer there is none to send back; the file id and its token
    // identify the upload.
    EXPECT_FALSE(query(receiver_.uploads[0]).hasQueryItem(QStringLiteral("sessionId")));
    EXPECT_EQ(query(receiver_.uploads[0]).queryItemValue(QStringLiteral("token")),
              QStringLiteral("v1-") + query(receiver_.uploads[0]).queryItemValue(QStringLiteral("fileId")));
    EXPECT_EQ(receiver_.uploads[0].body, "png");
    EXPECT_TRUE(sender_->state().empty());

    // A "1.0" answer without a token map accepts nothing.
    receiver_.answerOffer = [](const Request&) { return Response{204, "application/json", ""}; };
    ASSERT_TRUE(send({photo}, peer(receiver_.server.port(), QStringLiteral("1.0"))).ok());
    EXPECT_TRUE(sender_->state().empty());
    // Still the single upload of the first send, so the second added none.
    EXPECT_EQ(receiver_.uploads.size(), 1u);
}

TEST_F(SendSessionTest, CancellingStopsTheUploadLoopAtOnce) {
    struct Case {
        const char* name;
        bool byReceiver;
    };
    for (const Case& c : {Case{"receiver", true}, Case{"sender", false}}) {
        SCOPED_TRACE(c.name);
        receiver_.uploads.clear();
        receiver_.cancels.clear();
        receiver_.answerUpload = [](int index) -> std::optional<Response> {
            // Position 1 never gets an answer, so the first file is done and the second is in
            // transit when the cancel comes.
            if (index == 1) return std::nullopt;  // the second upload hangs
            return Response{};
        };
        // Rows stay in the table from one turn to the next, so the check further down counts only
        // the added ones.
        const size_t rowsBefore = historyRows().size();
        LogCapture logs;
        const std::vector<CrossFile> files{chosen(QStringLiteral("1.txt"), "1"), chosen(QStringLiteral("2.txt"), "2"),
                                           chosen(QStringLiteral("3.txt"), "3")};
        std::optional<Status> ended;
        QObject receiver;
        sender_->startSession(files, peer(receiver_.server.port())).then(&receiver, [&](Status s) { ended = s; });
        // Two requests seen means that the second upload has reached the receiver.
        ASSERT_TRUE(processEventsUntil([&] { return receiver_.uploads.size() == 2; }));
        const QString sessionId = onlySession().sessionId;

        if (c.byReceiver) {
            // Both the session id and the address must match: the right id from another address is
            // refused, and so is a wrong id from the right address.
            EXPECT_FALSE(sender_->cancelSessionByRemote(QStringLiteral("remote-1"), QStringLiteral("10.0.0.9")));
            EXPECT_FALSE(sender_->cancelSessionByRemote(QStringLiteral("other"), QStringLiteral("127.0.0.1")));
            EXPECT_TRUE(sender_->cancelSessionByRemote(QStringLiteral("remote-1"), QStringLiteral("127.0.0.1")));
        } else {
            ASSERT_TRUE(await(sender_->cancelSession(sessionId)).ok());
            EXPECT_TRUE(sender_->state().empty());
            ASSERT_EQ(receiver_.cancels.size(), 1u);
            // The cancel names the receiver's own session id, not the sender's local one.
            EXPECT_EQ(receiver_.cancels[0].target, "/api/parcelnet/v2/cancel?sessionId=remote-1");
        }
        ASSERT_TRUE(processEventsUntil([&] { return ended.has_value(); }));
        EXPECT_TRUE(ended->ok());
        // The condition is never true, so this lets events run for the full time and gives a
        // wrongly started third upload the chance to show up.
        processEventsUntil([] { return false; }, 200);
        EXPECT_EQ(receiver_.uploads.size(), 2u);  // the third is never attempted
        EXPECT_TRUE(contains(logged(logs), QStringLiteral("Transfer was canceled.")));
        // A cancel is a user's choice: the upload it stops is no warning.
        for (const LogRecord& record : logs.records(QStringLiteral("Send")))
            EXPECT_LT(record.level, LogLevel::Warning) << record.message.toStdString();
        // The tried files are recorded, the untried one is not.
        EXPECT_EQ(historyRows().size(), rowsBefore + 2);

        // A cancel by the receiver leaves the session in place so that the user can see how it
        // ended; the sender's own cancel has removed it already.
        if (c.byReceiver) {
            const SendSessionState session = onlySession();
            EXPECT_EQ(session.status, SessionStatus::canceledByReceiver);
            EXPECT_TRUE(session.endTime.has_value());
            EXPECT_EQ(session.files[1].second->status, FileStatus::failed);
            EXPECT_EQ(session.files[2].second->status, FileStatus::queue);
            // For a session that has ended, this only clears it away and sends no notice to the
            // receiver.
            ASSERT_TRUE(await(sender_->cancelSession(sessionId)).ok());
            EXPECT_TRUE(receiver_.cancels.empty()) << "the receiver gave the session up itself";
        }
        EXPECT_TRUE(sender_->state().empty());
    }
}

TEST_F(SendSessionTest, OnlyARunningSessionIsCancelledAtTheReceiver) {
    // How the session stands when the user closes its screen.
    struct Case {
        const char* name;
        std::function<std::optional<Response>(const Request&)> offer;
        // Empty where the offer never leads to an upload; the loop then leaves the receiver's
        // current upload answer as it is.
        std::function<std::optional<Response>(int)> upload;
        SessionStatus status;
        size_t cancelsSent;
    };
    const auto hang = [](int) -> std::optional<Response> { return std::nullopt; };
    // The accepting answer is copied into the table here, before the loop starts to replace the
    // receiver's own.
    const std::vector<Case> cases{
        {"declined", [](const Request&) { return Response{403, "application/json", R"({"message":"declined"})"}; }, {},
         SessionStatus::declined, 0},
        {"busy", [](const Request&) { return Response{409, "application/json", R"({"message":"busy"})"}; }, {},
         SessionStatus::recipientBusy, 0},
        {"offer failed", [](const Request&) { return Response{500, "text/plain", "broken"}; }, {},
         SessionStatus::finishedWithErrors, 0},
        {"upload failed", receiver_.answerOffer, [](int) { return Response{500, "text/plain", "disk full"}; },
         SessionStatus::finishedWithErrors, 0},
        {"receiver cancelled", receiver_.answerOffer, hang, SessionStatus::canceledByReceiver, 0},
        {"waiting", [](const Request&) -> std::optional<Response> { return std::nullopt; }, {}, SessionStatus::waiting, 1},
        {"sending", receiver_.answerOffer, hang, SessionStatus::sending, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiver_.answerOffer = c.offer;
        // An empty function is skipped, because storing it would leave the receiver with nothing
        // to call.
        if (c.upload) receiver_.answerUpload = c.upload;
        receiver_.uploads.clear();
        receiver_.cancels.clear();
        // Not awaited, since the waiting and sending cases never end by themselves; stands()
        // watches the state instead.
        sender_->startSession({chosen(QStringLiteral("a.txt"), "a")}, peer(receiver_.server.port()));
        // For sending, the status alone isn't enough: it can change before the request arrives, so
        // this also waits until the receiver has seen the upload.
        const auto stands = [&](SessionStatus status) {
            return processEventsUntil([&] {
                return sender_->state().size() == 1 && sender_->state().begin()->second.status == status &&
                       (status != SessionStatus::sending || receiver_.uploads.size() == 1);
            });
        };
        // This end can only be reached from a running session, so the case first waits for sending
        // and then plays the receiver's notice.
        if (c.status == SessionStatus::canceledByReceiver) {
            ASSERT_TRUE(stands(SessionStatus::sending));
            ASSERT_TRUE(sender_->cancelSessionByRemote(QStringLiteral("remote-1"), QStringLiteral("127.0.0.1")));
        }
        ASSERT_TRUE(stands(c.status));
        LogCapture logs;
        const QString sessionId = onlySession().sessionId;
        ASSERT_TRUE(await(sender_->cancelSession(sessionId)).ok());
        EXPECT_TRUE(sender_->state().empty());
        // Gives a notice that should not have been sent time to arrive before the count is
        // checked.
        processEventsUntil([] { return false; }, 100);
        // An offer still waiting for its answer counts as running too, so it is withdrawn with one
        // notice, just like an upload in transit.
        EXPECT_EQ(receiver_.cancels.size(), c.cancelsSent);
        for (const LogRecord& record : logs.records(QStringLiteral("Send")))
            EXPECT_LT(record.level, LogLevel::Warning) << record.message.toStdString();
    }
}

TEST_F(SendSessionTest, EveryTriedFileIsRecordedWithHowItEnded) {
    enum class Stop { none, sender, receiver };
    struct Case {
        const char* name;
        bool acceptSecond;
        std::optional<Response> secondAnswer;  // none: the upload hangs until the session is stopped
        Stop stop;
        std::vector<SendOutcome> recorded;  // of the three files, in offer order
    };
    // The cancelled cases list two outcomes, not three: the third file was never tried and so gets
    // no row. A file that was not accepted does get one, as skipped.
    const Case cases[] = {
        {"all sent", true, Response{}, Stop::none, {SendOutcome::sent, SendOutcome::sent, SendOutcome::sent}},
        {"second fails", true, Response{500, "application/json", R"({"message":"Could not save file"})"}, Stop::none,
         {SendOutcome::sent, SendOutcome::failed, SendOutcome::sent}},
        {"second not accepted", false, Response{}, Stop::none,
         {SendOutcome::sent, SendOutcome::skipped, SendOutcome::sent}},
        {"sender cancels", true, std::nullopt, Stop::sender, {SendOutcome::sent, SendOutcome::cancelled}},
        {"receiver cancels", true, std::nullopt, Stop::receiver, {SendOutcome::sent, SendOutcome::cancelled}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each turn with an empty table, so the row count can be compared directly with the
        // expected outcomes.
        ASSERT_TRUE(await(database().run([](SqliteConnection& db) { db.exec("DELETE FROM message_entity_tb"); })).ok());
        receiver_.uploads.clear();
        receiver_.answerOffer = [accept = c.acceptSecond](const Request& offer) {
            const std::vector<std::string> ids = offeredIds(offer);
            OrderedJson tokens{{ids[0], "t0"}, {ids[2], "t2"}};
            // The second token is added only when the case accepts that file; without a token the
            // sender skips it.
            if (accept) tokens[ids[1]] = "t1";
            return Response{200, "application/json",
                            QByteArray::fromStdString(OrderedJson{{"sessionId", "remote-1"}, {"files", tokens}}.dump())};
        };
        const bool acceptSecond = c.acceptSecond;
        receiver_.answerUpload = [&c, acceptSecond](int index) -> std::optional<Response> {
            // The position counts uploads, not files. When the second file isn't accepted,
            // position 1 is the third file, which must get the normal answer.
            if (acceptSecond && index == 1) return c.secondAnswer;
            return Response{};
        };
        const std::vector<CrossFile> files{chosen(QStringLiteral("1.txt"), "1"), chosen(QStringLiteral("2.txt"), "2"),
                                           chosen(QStringLiteral("3.txt"), "3")};
        std::optional<Status> ended;
        QObject watcher;
        sender_->startSession(files, peer(receiver_.server.port())).then(&watcher, [&](Status s) { ended = s; });
        if (c.stop != Stop::none) {
            // Cancelling before the second upload has arrived would test another moment, with
            // other outcomes.
            ASSERT_TRUE(processEventsUntil([&] { return receiver_.uploads.size() == 2; }));
            const QString sessionId = onlySession().sessionId;
            if (c.stop == Stop::sender) ASSERT_TRUE(await(sender_->cancelSession(sessionId)).ok());
            else ASSERT_TRUE(sender_->cancelSessionByRemote(QStringLiteral("remote-1"), QStringLiteral("127.0.0.1")));
        }
        ASSERT_TRUE(processEventsUntil([&] { return ended.has_value(); }));
        // The ids in offer order link each expected outcome to its row.
        const std::vector<std::string> ids = offeredIds(*receiver_.offer);
        // Waits for the exact number of rows, so one row too many fails the case as well.
        ASSERT_TRUE(processEventsUntil([&] { return historyRows().size() == c.recorded.size(); }));
        const std::vector<MessageEntityTbData> rows = historyRows();
        for (std::size_t i = 0; i < c.recorded.size(); ++i) {
            // Looks the row up by id, so the order in which rows come back doesn't matter.
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [&](const MessageEntityTbData& r) { return r.id == QString::fromStdString(ids[i]); });
            ASSERT_NE(row, rows.end()) << "file " << i;
            EXPECT_EQ(row->msgEntityType, QStringLiteral("fileSend"));
            EXPECT_EQ(row->status, sendOutcomeCode(c.recorded[i])) << "file " << i;
        }
        // The newest in-memory entry (what the conversation got) says the same as its row.
        const auto newest = history_->state().front();
        // The newest entry is at the front of the list. Its outcome and its row's status are
        // compared through the same code, so the two records can't disagree unnoticed.
        const auto newestRow = std::find_if(rows.begin(), rows.end(), [&](const MessageEntityTbData& r) { return r.id == newest.id; });
        ASSERT_NE(newestRow, rows.end());
        EXPECT_EQ(sendOutcomeCode(newest.outcome), newestRow->status);
        while (!sender_->state().empty()) sender_->closeSession(QString(sender_->state().begin()->first));
    }
}

TEST_F(SendSessionTest, AnAnswerThatTheReceiverHasNoSessionStopsTheUploads) {
    // The receiver gave the session up but its notice never arrived: its 409 says so instead.
    receiver_.answerUpload = [](int index) -> std::optional<Response> {
        // On an upload a 409 means that the receiver no longer has the session, while on an offer
        // it means busy. It ends the whole queue, unlike a 500, which fails one file.
        if (index == 1) return Response{409, "application/json", R"({"message":"No session"})"};
        return Response{};
    };
    LogCapture logs;
    const std::vector<CrossFile> files{chosen(QStringLiteral("1.txt"), "1"), chosen(QStringLiteral("2.txt"), "2"),
                                       chosen(QStringLiteral("3.txt"), "3")};
    // Nobody calls a cancel here; the answer alone must bring the session to its end.
    ASSERT_TRUE(send(files, peer(receiver_.server.port())).ok());
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(receiver_.uploads.size(), 2u);  // the third is never tried
    const SendSessionState session = onlySession();
    EXPECT_EQ(session.status, SessionStatus::canceledByReceiver);
    EXPECT_TRUE(session.endTime.has_value());
    EXPECT_EQ(session.files[1].second->status, FileStatus::failed);
    // The file keeps the receiver's answer as its error even though the session counts as
    // cancelled.
    EXPECT_EQ(session.files[1].second->error, Error(QStringLiteral("[409] No session"), ErrorKind::httpStatus, 409));
    EXPECT_EQ(session.files[2].second->status, FileStatus::queue);
    EXPECT_TRUE(contains(logged(logs), QStringLiteral("Transfer was canceled.")));
    const std::vector<std::string> ids = offeredIds(*receiver_.offer);
    const std::vector<MessageEntityTbData> rows = historyRows();
    ASSERT_EQ(rows.size(), 2u);
    // The refused second file is recorded as cancelled and not as failed, the same as if the
    // receiver's notice had arrived.
    for (const MessageEntityTbData& row : rows)
        EXPECT_EQ(row.status, sendOutcomeCode(row.id == QString::fromStdString(ids[1]) ? SendOutcome::cancelled : SendOutcome::sent));
}

// A session longer than the chunks its uploads are handed over in: the accepted files go in order
// across chunks, those the receiver turned down are skipped wherever they fall, and a 409 on a
// later chunk's upload ends the queue there.
TEST_F(SendSessionTest, ManyFilesGoInOrderAcrossChunksOfUploads) {
    // Taken from the production constant, so the test keeps crossing chunk borders if the size
    // changes.
    constexpr int kChunk = static_cast<int>(RequestSequence::kChunk);
    constexpr int kFiles = 2 * kChunk + 10;
    // Turns down positions 3, 10, 17 and so on, which spreads the gaps over the whole session
    // instead of placing them in one chunk.
    const auto turnedDown = [](int position) { return position % 7 == 3; };
    struct Case {
        const char* name;
        std::optional<int> refusedAt;  // the upload, by position among the uploads, answered 409
    };
    for (const Case& c : {Case{"all sent", std::nullopt}, Case{"409 on the second chunk's first upload", kChunk}}) {
        SCOPED_TRACE(c.name);
        receiver_.uploads.clear();
        const std::size_t rowsBefore = historyRows().size();
        receiver_.answerOffer = [&](const Request& offer) {
            OrderedJson tokens = OrderedJson::object();
            const std::vector<std::string> ids = offeredIds(offer);
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (!turnedDown(static_cast<int>(i))) tokens[ids[i]] = "token-" + ids[i];
            return Response{200, "application/json",
                            QByteArray::fromStdString(OrderedJson{{"sessionId", "remote-1"}, {"files", tokens}}.dump())};
        };
        receiver_.answerUpload = [&](int index) {
            // A case without a refusal compares the position with an empty optional, which is
            // never equal, so every upload then succeeds.
            if (index == c.refusedAt) return Response{409, "application/json", R"({"message":"No session"})"};
            return Response{};
        };
        std::vector<CrossFile> files;
        // Translates an upload's position into a file's. With position 3 turned down, upload 3
        // carries file 4.
        std::vector<int> accepted;  // positions of the accepted files, in order
        for (int i = 0; i < kFiles; ++i) {
            files.push_back(chosen(QStringLiteral("%1.txt").arg(i), QByteArray::number(i)));
            if (!turnedDown(i)) accepted.push_back(i);
        }
        ASSERT_TRUE(send(files, peer(receiver_.server.port())).ok());

        // The refused upload reached the receiver too, hence the one added.
        const std::size_t tried = c.refusedAt ? *c.refusedAt + 1 : accepted.size();
        ASSERT_EQ(receiver_.uploads.size(), tried);
        // Each file's content is its own position, so the body shows which file arrived.
        for (std::size_t i = 0; i < tried; ++i) EXPECT_EQ(receiver_.uploads[i].body, QByteArray::number(accepted[i])) << i;
        if (!c.refusedAt) {
            EXPECT_TRUE(sender_->state().empty());
            EXPECT_EQ(historyRows().size(), rowsBefore + kFiles);  // the turned-down files too
            continue;
        }
        const SendSessionState session = onlySession();
        EXPECT_EQ(session.status, SessionStatus::canceledByReceiver);
        // refusedAt counts uploads, but the statuses below go by file, so it is converted first.
        const int refused = accepted[*c.refusedAt];
        for (int i = 0; i < kFiles; ++i) {
            // The turned-down check comes first because such files are skipped on both sides of
            // the refusal; the other three depend on the position relative to the refused file.
            const FileStatus expected = turnedDown(i) ? FileStatus::skipped
                                        : i < refused ? FileStatus::finished
                                        : i == refused ? FileStatus::failed
                                                       : FileStatus::queue;
            EXPECT_EQ(session.files[i].second->status, expected) << i;
        }
        sender_->closeSession(session.sessionId);
    }
}

TEST_F(SendSessionTest, LocalCloudRecordsFollowTheHistorySettingAndTheDeviceOwner) {
    struct Case {
        const char* name;
        bool saveToHistory;
        bool ownDevice;
        size_t fileRecords;
        size_t messages;
        int listedFiles;
    };
    // The file record follows the history setting alone and the message follows the device owner
    // alone. Only with both does the message list a file: with history off, a message is still
    // written, but its list is empty.
    const std::vector<Case> cases{
        {"history off, own device", false, true, 0, 1, 0},
        {"history on, other device", true, false, 1, 0, 0},
        {"history on, own device", true, true, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveToHistory_ = c.saveToHistory;
        // Assigning a fresh value clears the recordings while the object keeps its address, so the
        // pointers the sender was given in SetUp stay valid.
        account_ = FakeAccount();
        account_.signedIn = true;
        account_.ownDid = c.ownDevice ? QStringLiteral("sp_peer") : QStringLiteral("sp_other");
        // Rows from earlier turns remain, so only the difference is checked.
        const size_t rowsBefore = historyRows().size();
        ASSERT_TRUE(send({chosen(QStringLiteral("x.txt"), "x")}, peer(receiver_.server.port())).ok());
        EXPECT_EQ(historyRows().size(), rowsBefore + (c.saveToHistory ? 1 : 0));
        EXPECT_EQ(account_.files.size(), c.fileRecords);
        ASSERT_EQ(account_.messages.size(), c.messages);
        if (c.messages) {
            const QJsonArray listed =
                QJsonDocument::fromJson(account_.messages[0].msgData.toUtf8()).object().value(u"files").toArray();
            EXPECT_EQ(listed.size(), c.listedFiles);
        }
    }
}

TEST_F(SendSessionTest, AQuickUploadPublishesOnlyItsFinalFraction) {
    std::vector<double> published;
    QObject::connect(&progress_, &ProgressNotifier::changed, [&] {
        // Progress can also change after the session is gone, and onlySession must not be called
        // then.
        if (!sender_->state().empty())
            published.push_back(progress_.getProgress(onlySession().sessionId, onlySession().files[0].first));
    });
    // The upload arrives in full but is never answered, so any fraction seen in this part would be
    // an early one.
    receiver_.answerUpload = [](int) { return std::nullopt; };
    sender_->startSession({chosen(QStringLiteral("q.txt"), "q")}, peer(receiver_.server.port()));
    ASSERT_TRUE(processEventsUntil([&] { return receiver_.uploads.size() == 1; }));
    const QString sessionId = onlySession().sessionId;
    EXPECT_TRUE(published.empty());
    ASSERT_TRUE(await(sender_->cancelSession(sessionId)).ok());
    EXPECT_TRUE(published.empty());
    // A session that has been removed reads as zero progress, whatever file id is asked for.
    EXPECT_EQ(progress_.getProgress(sessionId, QStringLiteral("anything")), 0.0);

    receiver_.answerUpload = [](int) { return Response{}; };
    published.clear();
    std::vector<double> fractions;
    // The earlier connection stays active as well, so this one collects into a list of its own. It
    // walks over the sessions and thus copes with an empty state.
    QObject::connect(&progress_, &ProgressNotifier::changed, [&] {
        for (const auto& [id, session] : sender_->state())
            fractions.push_back(progress_.getProgress(id, session.files[0].first));
    });
    ASSERT_TRUE(send({chosen(QStringLiteral("r.txt"), "r")}, peer(receiver_.server.port())).ok());
    ASSERT_FALSE(fractions.empty());
    // The very first value seen is already the complete one.
    EXPECT_EQ(fractions.front(), 1.0);  // no intermediate fraction
}

}  // namespace
}  // namespace qm::test
