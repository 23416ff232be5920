/*
 * Drives KvoApi against a scripted HTTP server: a test sets the answer of a route, starts an
 * operation, waits for its future, then checks the envelope, the request that arrived and the side
 * effects. Side effects such as signing out, opening a page or showing a toast are collected in
 * order as texts in calls_, so a test clears it before a step that compares it afresh. The
 * fixture's token_ and storedMessages_ steer what the operations find on the device. The last
 * tests look at timing instead: when a request may leave, and on which thread its answer is read.
 */
#include "core/backend/kvo_api.h"
#include "core/backend/kvo_api_record.h"
#include "core/backend/kvo_api_requests.h"
#include "core/backend/scripted_backend_fixture.h"
#include "core/db/db_test_support.h"
#include "support/held_decode_pool.h"

#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qm {
namespace {

class KvoApiTest : public test::ScriptedBackendTest {
protected:
    // The device list as it came, read the way the layers above read their records.
    Future<RespOf<OrderedJson>> listDevices() {
        // The reader hands the data back untouched, so a test sees what record() itself does with
        // an answer. The label opens the log line that AnswersAreLoggedCutAndMasked looks for.
        return api_->record<OrderedJson>(kvo::withoutBody("GET", QStringLiteral("/app-api/kvo/device/list")),
                                         QStringLiteral("getUserDevices："),
                                         [](const OrderedJson& data) -> Result<OrderedJson> { return data; });
    }
};

// Operations that hand the envelope back as it came: their route, method, body or query, and
// that a refused request and a broken connection come back in the envelope's shapes.
TEST_F(KvoApiTest, EnvelopeOperationsSendTheirRoutesAndBodies) {
    KvoApi& a = *api_;
    // Each row holds a callable, not a future, so a request starts when the helper runs it. The
    // bodies show the wire form: resetPassword goes out as scene 4, and logout, which takes no
    // arguments, is expected with the JSON text null as its body.
    expectEnvelopeOperations({
        {"sms code", [&a] { return a.sendSmsCode(QStringLiteral("138"), SmsSceneEnum::resetPassword); },
         "POST /app-api/member/auth/send-sms-code", R"({"mobile":"138","scene":4})"},
        {"password reset", [&a] { return a.resetPassword(QStringLiteral("138"), QStringLiteral("1234"), QStringLiteral("pw")); },
         "PUT /app-api/member/user/reset-password", R"({"mobile":"138","password":"pw","code":"1234"})"},
        {"logout", [&a] { return a.logout(); }, "POST /app-api/member/auth/logout", "null", ""},
        {"unregister", [&a] { return a.unregisterDevice(QStringLiteral("sp_a")); }, "POST /app-api/kvo/device/unregister",
         R"({"did":"sp_a"})"},
        {"kick off", [&a] { return a.kickOffDevice(QStringLiteral("sp_b")); }, "POST /app-api/kvo/device/kickoff",
         R"({"did":"sp_b"})"},
        {"delete message", [&a] { return a.deleteMsg(QStringLiteral("m1")); }, "POST /app-api/kvo/msg-history/delete",
         R"({"msgId":"m1"})"},
        {"device check", [&a] { return a.checkDeviceValid(QStringLiteral("sp_a")); },
         "POST /app-api/kvo/device/check-device-valid", R"({"did":"sp_a"})"},
    });
}

// The registration's own codes: too many devices signs out and fails, 401 opens the login screen;
// a success hands the registered device back as it came.
TEST_F(KvoApiTest, DeviceRegistrationSpecialCodes) {
    Device device;
    device.did = QStringLiteral("sp_self");
    // The caller does not see 4022 or the backend's "too many": both are replaced by -1 and the
    // client's own text, with an empty array as data.
    answer(QStringLiteral("/app-api/kvo/device/register"), 4022, nullptr, "too many");
    EXPECT_EQ(await(api_->registerDevice(device)),
              (Resp{-1, QStringLiteral("Too many devices are signed in: sign-in failed"), OrderedJson::array()}));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("logout")});

    calls_.clear();
    // Unlike 4022, a 401 reaches the caller with its code and message unchanged, and nothing is
    // signed out here; the login page is the one side effect.
    answer(QStringLiteral("/app-api/kvo/device/register"), 401, nullptr, "sign in");
    EXPECT_EQ(await(api_->registerDevice(device)), (Resp{401, QStringLiteral("sign in"), nullptr}));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("LoginPage")});

    calls_.clear();
    answer(QStringLiteral("/app-api/kvo/device/register"), 0, OrderedJson{{"did", "sp_self"}});
    EXPECT_EQ(await(api_->registerDevice(device)), (Resp{0, QStringLiteral("m"), OrderedJson{{"did", "sp_self"}}}));
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(KvoApiTest, AnInvalidDeviceSignsOut) {
    // The request itself succeeds with code 0. It is the false in the data that signs the device
    // out, and the caller still gets the envelope as it came.
    answer(QStringLiteral("/app-api/kvo/device/check-device-valid"), 0, false);
    EXPECT_EQ(await(api_->checkDeviceValid(QStringLiteral("sp_a"))), (Resp{0, QStringLiteral("m"), false}));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("logout")});
    // A success whose data is not a boolean cannot answer the question, so it becomes the client
    // failure -1.
    answer(QStringLiteral("/app-api/kvo/device/check-device-valid"), 0, "yes");
    EXPECT_EQ(await(api_->checkDeviceValid(QStringLiteral("sp_a"))).code, -1);
}

TEST_F(KvoApiTest, RelaySendAndStorageReportHandleTheirCodes) {
    CloudMsgData message;
    message.msgId = QStringLiteral("m1");
    message.msgData = QStringLiteral("aGk=");
    message.timestamp = QDateTime::fromMSecsSinceEpoch(1700000000123);
    const QString relay = QStringLiteral("/app-api/kvo/msg/send-msg-to-file-helper");
    const QString report = QStringLiteral("/app-api/kvo/storage-usage/create");

    answer(relay, 0, OrderedJson{{"filePresignedUrlMap", {{"f1", "https://s3/put"}}}});
    EXPECT_EQ(await(api_->sendMsgToFileHelper(message)).data.at("filePresignedUrlMap").at("f1"), "https://s3/put");
    EXPECT_EQ(lastBody(), message.toJson());

    // For the relay, 4016 leads the user to the storage settings: the page opens first, then a
    // fixed toast follows. The list comparison fixes that order, and the caller still receives
    // 4016.
    answer(relay, 4016, nullptr, "no storage");
    EXPECT_EQ(await(api_->sendMsgToFileHelper(message)).code, 4016);
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("FileHelperSettingsPage"), QStringLiteral("toast Set up storage access first!")}));

    calls_.clear();
    answer(relay, 401, nullptr, "sign in");
    EXPECT_EQ(await(api_->sendMsgToFileHelper(message)).code, 401);
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("LoginPage"), QStringLiteral("toast Send failed: sign in")}));

    calls_.clear();
    // The same 4016 has no page of its own when a storage report is refused: the toast carries the
    // backend's message, and no settings page opens.
    answer(report, 4016, nullptr, "no storage");
    EXPECT_EQ(await(api_->reportStorageUsage(QStringLiteral("m1"), QStringLiteral("f1"), 5, true, QStringLiteral(""))).code, 4016);
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("toast Send failed: no storage")}));
    EXPECT_EQ(lastBody(), OrderedJson::parse(R"({"msgId":"m1","fileId":"f1","byteSize":5,"success":true,"message":""})"));
}

// Builds one entry of a history page; the tests vary the id and the Base64 payload. The null
// receiver must read as an empty text, and the 123 milliseconds at the end of the time must
// survive the reading.
OrderedJson historyItem(const char* msgId, const char* base64) {
    return {{"msgId", msgId},          {"msgType", 0},           {"msgData", base64},
            {"createTime", 1700000000123}, {"senderDeviceId", "sp_b"}, {"receiverDeviceId", nullptr},
            {"chatSearchKey", "k"}};
}

TEST_F(KvoApiTest, HistoryPullStoresOnlyUnseenMessages) {
    token_ = Token{9, QStringLiteral("at"), QStringLiteral("rt"), 0};
    const QString page = QStringLiteral("/app-api/kvo/msg-history/page");
    // Five entries, of which two are new and readable: m1 decodes to "hi" and m2 to "文". m3 is not
    // Base64 and is skipped without failing the page, and m4 and m5 are listed as stored below.
    // Hence "Synced 2 messages".
    answer(page, 0, OrderedJson{{"list", OrderedJson::array({historyItem("m1", "aGk="), historyItem("m2", "5paH"),
                                                             historyItem("m3", "not base64!"), historyItem("m4", "eA=="),
                                                             historyItem("m5", "eQ==")})}});
    storedMessages_ = {QStringLiteral("m4"), QStringLiteral("m5")};
    storagePermission_ = false;
    const Resp resp = await(api_->getMsgList(true, QStringLiteral("k"), true, 1700000000000));
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(resp.msg, QStringLiteral("Synced 2 messages"));
    // Messages are handed on in page order, and the local list is reloaded once, after the last of
    // them. The closing 9 is the user id of the token set above.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("handleReceiveMsg m1 hi 0 1 9"), QStringLiteral("handleReceiveMsg m2 文 0 1 9"),
                                   QStringLiteral("loadLocalMsgList k 1 9")}));
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0].timestamp.toMSecsSinceEpoch(), 1700000000123);
    EXPECT_EQ(received_[0].receiverDeviceId, QString());
    EXPECT_EQ(received_[0].sourceType, 0);
    const QUrlQuery query(QUrl(QString::fromLatin1(server_->requests().back().target)));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("chatSearchKey")), QStringLiteral("k"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("syncTimestamp")), QStringLiteral("1700000000000"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("10"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("loadNewest")), QStringLiteral("true"));

    calls_.clear();
    // An empty page is still a success, but it has its own message and triggers no reload of the
    // local list.
    answer(page, 0, OrderedJson{{"list", OrderedJson::array()}});
    EXPECT_EQ(await(api_->getMsgList(true, QStringLiteral("k"), false, 0)).msg, QStringLiteral("No new messages"));
    EXPECT_TRUE(calls_.isEmpty());

    answer(page, 401, nullptr, "sign in");
    EXPECT_EQ(await(api_->getMsgList(true, QStringLiteral("k"), false, 0)).code, 401);
    // The scripted answer is a success, so the -1 can come only from the client: without a token
    // there is no user to pull messages for.
    token_.reset();
    answer(page, 0, OrderedJson{{"list", OrderedJson::array()}});
    EXPECT_EQ(await(api_->getMsgList(true, QStringLiteral("k"), false, 0)).code, -1);
}

TEST_F(KvoApiTest, PlainValueOperations) {
    const QString deletion = QStringLiteral("/app-api/member/auth/delete/user");
    // Only a literal true counts as deleted. Null and the text "yes" give false, not an error,
    // since the operation returns a plain bool.
    const std::pair<OrderedJson, bool> deletions[] = {{true, true}, {false, false}, {nullptr, false}, {"yes", false}};
    for (const auto& [data, expected] : deletions) {
        answer(deletion, 0, data);
        EXPECT_EQ(await(api_->deleteUser()), expected) << data.dump();
    }
    // The code outranks the data: a 401 gives false although the data says true.
    answer(deletion, 401, true);
    EXPECT_FALSE(await(api_->deleteUser()));
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("DELETE /app-api/member/auth/delete/user"));
}

TEST_F(KvoApiTest, ProfileUpdateAndAvatarUpload) {
    answer(QStringLiteral("/app-api/member/user/update"), 0);
    EXPECT_EQ(await(api_->updateUser(QStringLiteral("nick"), std::nullopt)).code, 0);
    // An avatar that is not given is written as null; the key is not left out.
    EXPECT_EQ(lastBody(), OrderedJson::parse(R"({"nickname":"nick","avatar":null})"));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("saveUserInfo - nick")});

    const QTemporaryDir dir;
    // Plain quotes would end the quoted filename parameter of the part header too early, so they
    // must go out as %22: me "1".png becomes me %221%22.png.
    const QString path = dir.filePath(QStringLiteral("me \"1\".png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The escape ends after 89, because P is not a hex digit. A lone 0x89 byte is not valid UTF-8,
    // so finding it in the body shows that the file went out as raw bytes and not as text.
    file.write("\x89PNG-bytes");
    file.close();
    answer(QStringLiteral("/app-api/infra/file/upload"), 0, "https://backend/files/1.png");
    const Resp uploaded = await(api_->uploadFile(path));
    EXPECT_EQ(uploaded.data, "https://backend/files/1.png");
    const Server::Request& sent = server_->requests().back();
    // The upload is marked as unencrypted, which is why the checks below can search the body
    // directly.
    EXPECT_EQ(sent.headers.value("dataencrypted"), "false");
    EXPECT_TRUE(sent.headers.value("content-type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(sent.body.contains("name=\"file\"; filename=\"me %221%22.png\""));
    EXPECT_TRUE(sent.body.contains("\x89PNG-bytes"));

    // A success without an address is of no use to the caller and counts as a failure. So does a
    // path with no file behind it: missing.png is never created.
    answer(QStringLiteral("/app-api/infra/file/upload"), 0, nullptr);
    EXPECT_EQ(await(api_->uploadFile(path)).code, -1);
    EXPECT_EQ(await(api_->uploadFile(dir.filePath(QStringLiteral("missing.png")))).code, -1);
}

// A redirect is an answer like any other: the backend's request goes nowhere else.
TEST_F(KvoApiTest, ARedirectToAnotherHostIsNotFollowed) {
    Server::Options elsewhereOptions;
    // Another loopback address makes this a different host, while both servers still run on the
    // same machine.
    elsewhereOptions.address = QHostAddress(QStringLiteral("127.0.0.88"));
    Server elsewhere(elsewhereOptions);
    ASSERT_TRUE(elsewhere.listening());
    answers_[QStringLiteral("/app-api/kvo/device/list")] =
        Server::Response{302, "text/plain", "", {{"Location", elsewhere.url(QStringLiteral("/app-api/kvo/device/list")).toUtf8()}}};
    const RespOf<OrderedJson> answer = await(listDevices());
    EXPECT_EQ(answer.resp.code, Resp::kClientFailure);
    EXPECT_TRUE(answer.resp.msg.contains(QStringLiteral("302"))) << answer.resp.msg.toStdString();
    // The condition never holds, so events are served until the limit runs out. A followed
    // redirect would have that time to reach the second server.
    test::processEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(elsewhere.requests().empty());
}

// Until the stored sign-in has been read, a request that carries the token waits for it; one
// sent without a token by design does not.
TEST_F(KvoApiTest, RequestsThatCarryTheTokenWaitUntilItIsKnown) {
    std::vector<std::function<void()>> waiting;
    KvoApiServices s = services();
    // Replaces the hook with one that parks each send, which lets the test decide when the token
    // counts as known. The api is built anew because it receives its services on construction.
    s.whenTokenKnown = [&waiting](QObject*, std::function<void()> send) { waiting.push_back(std::move(send)); };
    api_ = std::make_unique<KvoApi>(std::move(s));
    answer(QStringLiteral("/app-api/kvo/device/list"), 0, OrderedJson::array());
    answer(QStringLiteral("/app-api/member/auth/send-sms-code"), 0);

    std::optional<RespOf<OrderedJson>> devices;
    listDevices().then(&receiver_, [&devices](RespOf<OrderedJson> r) { devices = std::move(r); });
    // The device list was asked for first, yet after this answer the server has seen one request.
    // The list is therefore parked, and the SMS code did not queue behind it.
    EXPECT_EQ(await(api_->sendSmsCode(QStringLiteral("13800000000"), SmsSceneEnum::login)).code, 0);
    ASSERT_EQ(server_->requests().size(), 1u);
    EXPECT_FALSE(devices.has_value());

    // The token has to be in place before the parked sends run, because the request picks it up
    // then: the header checked below carries at-9.
    token_ = Token::fromJson(tokenJson()).value();  // the stored sign-in, read
    for (const std::function<void()>& send : waiting) send();
    ASSERT_TRUE(test::processEventsUntil([&] { return devices.has_value(); }));
    EXPECT_EQ(devices->resp.code, 0);
    ASSERT_EQ(server_->requests().size(), 2u);
    EXPECT_EQ(server_->requests().at(1).headers.value("authorization"), "Bearer at-9");
}

// An answer goes into the log cut to a few hundred characters, secrets masked, however large.
TEST_F(KvoApiTest, AnswersAreLoggedCutAndMasked) {
    // About three million characters, far beyond the cut, with the secret placed before them so
    // that it falls into the part that is logged.
    const QString huge(3 * 1024 * 1024, u'x');
    answer(QStringLiteral("/app-api/kvo/device/list"), 0,
           OrderedJson::array({{{"token", "secret-token-1"}, {"name", huge.toStdString()}}}));
    test::LogCapture logs;
    (void)await(listDevices());
    const std::vector<LogRecord> lines = logs.records(QStringLiteral("kvoApi"));
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [](const LogRecord& r) { return r.message.startsWith(QStringLiteral("getUserDevices：")); });
    ASSERT_NE(line, lines.end());
    // The extra 32 leave room for what surrounds the cut answer: the label of 15 characters and
    // the closing ellipsis, U+2026.
    EXPECT_LE(line->message.size(), kvo::kAnswerLogLength + 32) << "one line of a few hundred characters";
    EXPECT_TRUE(line->message.endsWith(QChar(0x2026)));
    EXPECT_FALSE(line->message.contains(QStringLiteral("secret-token-1")));
    EXPECT_TRUE(line->message.contains(QStringLiteral("\"token\":\"***\""))) << line->message.toStdString();
}

// An answer is read off the application thread: with every reading thread held it waits, and
// this thread serves its events meanwhile.
TEST_F(KvoApiTest, AnswersAreDecodedOffTheApplicationThread) {
    answer(QStringLiteral("/app-api/kvo/device/list"), 0, OrderedJson::array());
    // Must be in place before the request starts, or a free thread could read the answer at once.
    test::HeldDecodePool readers;
    ASSERT_TRUE(readers.holding());
    std::optional<RespOf<OrderedJson>> listed;
    listDevices().then(&receiver_, [&](RespOf<OrderedJson> r) { listed = std::move(r); });
    // Waits for the request to arrive, so that the missing result below cannot be explained by a
    // request that was not sent yet.
    ASSERT_TRUE(test::processEventsUntil([&] { return !server_->requests().empty(); }));
    EXPECT_TRUE(test::applicationThreadServes());
    // Leaves the answer ample time to come back. If it were decoded on this thread, the result
    // would appear while these events are served.
    test::processEventsUntil([] { return false; }, 1000);
    EXPECT_FALSE(listed.has_value()) << "read on this thread while every reader was held";
    readers.release();
    ASSERT_TRUE(test::processEventsUntil([&] { return listed.has_value(); }));
    EXPECT_EQ(listed->resp.code, 0);
}

}  // namespace
}  // namespace qm
