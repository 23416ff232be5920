// A scripted peer (Debian's curl, and raw sockets where curl is too polite) against a running
// server on loopback, with a real database file and a temporary destination.
#include "core/account/user_provider.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/logger.h"
#include "core/lan/api_route.h"
#include "core/lan/cloud_devices_notifier.h"
#include "core/lan/cloud_record_stores.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/receive_screens.h"
#include "core/lan/server_notifier.h"
#include "core/lan/transfer_dtos.h"
#include "core/net/queued_file_writer.h"
#include "core/settings/persistence_service.h"
#include "support/event_loop.h"
#include "support/file_secrets.h"
#include "support/free_port.h"
#include "support/held_decode_pool.h"
#include "support/process_runner.h"
#include "support/temp_home.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>

#include <fcntl.h>

namespace qm {
namespace {

using test::processEventsUntil;
using test::runProcess;

// Records each call instead of opening anything. Tests wait on receivePages to learn that an offer
// has reached the point where the user decides, and only then accept or decline it; accepting
// earlier would find no offer to answer.
struct FakeScreens : ReceiveScreens {
    void openReceivePage() override { ++receivePages; }
    void openProgressPage(const QString& sessionId) override { progressPages << sessionId; }
    void popTop() override { ++pops; }
    void showSenderIdle(const QString& sessionId) override { idleSessions << sessionId; }
    int receivePages = 0;
    QStringList progressPages;
    int pops = 0;
    QStringList idleSessions;
};

// Stands for a window that is visible, focused and not minimized. The show route is expected to
// end in showFromTray, so the count in shown tells how many requests got through the token check.
struct FakeWindow : WindowControl {
    bool isMinimized() const override { return false; }
    bool isVisible() const override { return true; }
    bool isFocused() const override { return focused; }
    Status showFromTray() override {
        ++shown;
        return {};
    }
    bool focused = true;
    int shown = 0;
};

// Nobody is signed in until a test sets logined. Tests that look at cloudStore_ set it before
// their uploads, and the id 42 must then come back as the first half of the saved message pair.
struct FakeSignedInUser : UserProvider {
    bool isLogined() const override { return logined; }
    qint64 getUserId() const override { return 42; }
    bool logined = false;
};

// Plays the cloud's record of the user's own devices. While myDid is unset, provenFingerprint
// matches no device id and answers nothing; a test sets both fields to give one device id a
// recorded certificate.
struct FakeCloudDevices : CloudDevicesNotifier {
    Result<bool> isMyDevice(const Device& device) const override { return device.did == myDid; }
    std::optional<QString> provenFingerprint(const QString& did) const override {
        return did == myDid ? recordedFingerprint : std::nullopt;
    }
    std::optional<QString> myDid;
    std::optional<QString> recordedFingerprint;
};

// Serves both as the store of file rows and as the store of messages, so a test can compare what
// reached each. Every call is recorded before it is answered, which lets a test see that a save
// was asked for even when no answer follows.
struct FakeCloudStore : ImFileMsgProvider, ImMsgProvider {
    Future<Status> saveParcelnetFileMsg(const MsgFileData& file) override {
        files.push_back(file);
        if (fileRowsAnswer) return done();
        return Future<Status>::make().first;  // its promise is dropped: no answer ever comes
    }
    Future<Status> saveMsg(qint64 userId, const CloudMsgData& message, bool, int) override {
        messages.emplace_back(userId, message);
        return done();
    }
    // The promise is set before the future is handed out, so whoever waits on it finds a success
    // already there.
    static Future<Status> done() {
        auto [future, promise] = Future<Status>::make();
        promise.set(Status());
        return future;
    }
    std::vector<MsgFileData> files;
    std::vector<std::pair<qint64, CloudMsgData>> messages;
    // Set to false to have file rows recorded but never confirmed; messages are still confirmed.
    bool fileRowsAnswer = true;
};

// What a request came back with. A status of 0 means that no HTTP answer arrived, because curl
// prints 000 as the code then and the text converts to 0.
struct Reply {
    int status = 0;
    QByteArray body;
};

// A request written by hand over a connection of its own, driven from the test's event loop: its
// header goes at once, its body only when the test sends it.
class RawRequest {
public:
    // Blocks up to five seconds for the connection, then queues the header. The announced
    // contentLength is only a promise: no body byte goes out here, so a server that answers now
    // has decided from the header alone.
    RawRequest(quint16 port, const QString& path, qint64 contentLength) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        socket_.waitForConnected(5000);
        send("POST " + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(contentLength) +
             "\r\n\r\n");
    }
    void send(const QByteArray& bytes) { socket_.write(bytes); }
    // Leaves without a word, whatever is still to send.
    void leave() { socket_.abort(); }
    // Whether a whole answer came.
    bool answered() {
        // Each call adds what has arrived since the last one, so it is meant to be polled from
        // processEventsUntil. The answer is whole once the bytes reach the end of the header, the
        // four bytes of the blank line and the announced length: with the header ending at 40 and
        // a length of 2, that is 46 bytes.
        received_ += socket_.readAll();
        const qsizetype end = received_.indexOf("\r\n\r\n");
        if (end < 0) return false;
        // Header names may come in any case, hence the lower-casing. The line break put back at
        // the end gives the last header line a terminator too, so the search for the end of the
        // length value also works when that line comes last.
        const QByteArray head = received_.left(end).toLower() + "\r\n";
        const qsizetype at = head.indexOf("content-length: ");
        // sizeof counts the closing zero byte of the literal, so one is taken off: 17 - 1 = 16
        // characters to skip before the digits begin.
        const qsizetype from = at + qsizetype(sizeof "content-length: ") - 1;
        // Without a length header the body counts as empty, and the answer is whole as soon as its
        // header is.
        const qint64 length = at < 0 ? 0 : head.mid(from, head.indexOf("\r\n", at) - from).toLongLong();
        return received_.size() >= end + 4 + length;
    }
    // Holds only what answered() has read so far, so call that first.
    const QByteArray& received() const { return received_; }
    // True once the bytes have left Qt's own buffer for the system. It does not show that the
    // server has read them.
    bool sentAll() const { return socket_.bytesToWrite() == 0; }

private:
    QTcpSocket socket_;
    QByteArray received_;
};

// An offer of `count` files, as a sender that is not on the user's list sends it.
QByteArray offerBody(int count) {
    // The info names no did, so the sender cannot be matched to a known device. Each file's index
    // is both its key and its id, while names and sizes are all alike; with count 2 the keys are 0
    // and 1, and the comma goes before every entry but the first.
    QByteArray offer = R"({"info":{"alias":"Sender","version":"2.0","deviceModel":null,"deviceType":"desktop","fingerprint":"PEERFP","port":53317,"protocol":"http","download":false},"files":{)";
    for (int i = 0; i < count; ++i) {
        const QByteArray id = QByteArray::number(i);
        offer += (i ? ",\"" : "\"") + id + R"(":{"id":")" + id + R"(","fileName":"f.bin","size":1,"fileType":"application/octet-stream"})";
    }
    return offer + "}}";
}

// Reads the whole file into memory. A path that cannot be opened gives the digest of no bytes,
// which does not match that of any content a test expects to be there.
QByteArray sha256(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The type follows from the name, as guessFileType sees it. Without a modified time the offer
// leaves the file's time open.
FileDto fileDto(const QString& id, const QString& name, qint64 size, std::optional<qint64> modified = std::nullopt) {
    FileDto dto;
    dto.id = id;
    dto.fileName = name;
    dto.size = size;
    dto.fileType = guessFileType(name);
    dto.lastModifiedMilli = modified;
    return dto;
}

// Runs a real server with its real history, progress and device stores, and fakes only what lies
// outside: screens, window, signed-in user and cloud. The usual path of a test is start(), then an
// offer by offerAndAccept, then uploads with the tokens of that answer, then checks on the
// session, the destination folder, the log and the database. Much of the server's work reaches the
// test's own thread through the event loop, so a test that waits for an effect must turn the loop,
// and one that blocks instead does so to hold that thread.
class ReceiveServerTest : public test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The destination lies inside the temporary root, so it goes with it, and a name that
        // climbs out of it with ../ would land in the root, where a test can look for it.
        ASSERT_TRUE(QDir().mkpath(dest()));
        auto persistence = PersistenceService::initialize(test::fileSecretsAt(root_.filePath(QStringLiteral("secrets.json"))));
        ASSERT_TRUE(persistence.ok()) << persistence.error().message.toStdString();
        persistence_ = std::move(persistence).value();
        nearby_ = std::make_unique<NearbyDevicesNotifier>(*persistence_);
        // History reads the setting through a function each time it asks, so a test may change
        // saveToHistory after this point. It shares database_ with historyRows().
        history_ = std::make_unique<ReceiveHistoryNotifier>([this] { return settings_.saveToHistory; }, MessageEntityDao(database_));
        settings_.showToken = QStringLiteral("show-secret");
        settings_.destination = dest();
        settings_.saveToHistory = true;
        // The certificate hash in here is the server's own fingerprint, which tests send back to
        // it to be recognised as the server itself.
        identity_ = generateSecurityContext().value();

        ReceiveServices services;
        // Gives the current settings at each call, not those of this moment. That is why tests can
        // turn on quickSave after start() and have the next offer follow it.
        services.settings = [this] { return settings_; };
        services.deviceInfo = [] { return DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("host")}; };
        services.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        services.securityContext = [this] { return identity_; };
        services.randomAlias = [] { return QStringLiteral("Clever Mango"); };
        services.discoveryLog = [this](const QString& line) { discoveryLines_ << line; };
        // Keeps the address of each sender that is told of a cancel, in order, so a test can check
        // both who was told and how often.
        services.notifySenderCancel = [this](const Device& sender, const QString&) { cancelNotices_ << sender.ip; };
        services.cancelSendSessionByReceiver = [](const QString&, const QString&) { return false; };
        // From here on the services hold plain pointers to members of the fixture. These must
        // outlive the server, which is why TearDown destroys the server before anything else.
        services.progress = &progress_;
        services.receiveHistory = history_.get();
        services.nearbyDevices = nearby_.get();
        services.screens = &screens_;
        services.window = &window_;
        services.user = &user_;
        services.cloudDevices = &cloudDevices_;
        services.fileMessages = &cloudStore_;
        services.messages = &cloudStore_;
        services_ = services;
        newServer();
        // Log lines can come from threads other than the test's, so the list is filled and read
        // under logMutex_. An error is joined to its message, which lets logged() find text from
        // either.
        Logger::setRootListener([this](const LogRecord& record) {
            const std::lock_guard lock(logMutex_);
            logLines_ << record.message + (record.error ? QStringLiteral(" | ") + *record.error : QString());
        });
    }
    // The order matters. The server goes first, while the stores it points at and the log listener
    // still exist; the listener goes next, as it holds this fixture; the temporary home goes last.
    void TearDown() override {
        server_.reset();
        Logger::setRootListener({});
        TempHome::TearDown();
    }

    void newServer() {
        // A test that changes services_ calls this again, so that its server is built from the
        // changed set. The new server is built before the old one is destroyed, since the
        // assignment drops the old one only afterwards.
        server_ = std::make_unique<ServerNotifier>(services_);
        server_->setListenAddress(QStringLiteral("127.0.0.1"));
    }
    // Takes a new free port at every call. https_ is set only after a successful start and decides
    // the scheme of the addresses that url() builds.
    void start(bool https = false) {
        port_ = test::freePort();
        const auto started = server_->startServer(QStringLiteral("Receiver"), port_, https);
        ASSERT_TRUE(started.ok()) << started.error().message.toStdString();
        https_ = https;
    }

    QString dest() const { return root_.filePath(QStringLiteral("dest")); }
    // The query is appended as it is, so a caller whose values hold line breaks or other special
    // characters must percent-encode them first.
    QString url(ApiRoute route, const QString& query = {}) const {
        return targetRaw(route, QStringLiteral("127.0.0.1"), port_, https_) + (query.isEmpty() ? QString() : u'?' + query);
    }
    QStringList curlArgs(const QStringList& args, const QString& source) const {
        QStringList all{QStringLiteral("-s"), QStringLiteral("-k"), QStringLiteral("--interface"), source, QStringLiteral("-w"), QStringLiteral("\n%{http_code}")};
        all << clientCertArgs_ << args;
        return all;
    }
    // Splits at the last line break, so a body with line breaks of its own stays whole. For the
    // output {}, line break, 200, the status is 200 and the body is {}.
    static Reply parse(const QByteArray& out) {
        const qsizetype split = out.lastIndexOf('\n');
        return {out.mid(split + 1).toInt(), out.left(split)};
    }
    Reply curl(const QStringList& args, const QString& source = QStringLiteral("127.0.0.1")) {
        return parse(runProcess(QStringLiteral("curl"), curlArgs(args, source)).out);
    }
    // Returns as soon as curl runs, for requests that stay open until the test does something,
    // such as accepting an offer. Hand the process to finish() for its answer.
    std::unique_ptr<QProcess> curlLater(const QStringList& args, const QString& source = QStringLiteral("127.0.0.1")) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("curl"), curlArgs(args, source));
        process->waitForStarted();
        return process;
    }
    // Turns the event loop while it waits, so the server can go on with work that needs this
    // thread. If curl has not ended after 20 seconds, nothing is likely to have been printed and
    // the status comes out as 0.
    Reply finish(QProcess& process) {
        processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
        return parse(process.readAllStandardOutput());
    }

    // Writes the offer to a file of its own for curl to send. The running number keeps two offers
    // of one test apart, so a later one cannot overwrite the body of one still being sent. The
    // file is closed when the function returns, so its bytes are out before the caller starts
    // curl.
    QString offerFile(const std::vector<FileDto>& files, const QString& did = QStringLiteral("sp_peer")) {
        PrepareUploadRequestDto offer;
        offer.info.alias = QStringLiteral("Sender");
        offer.info.did = did;
        offer.info.version = QStringLiteral("2.0");
        offer.info.fingerprint = QStringLiteral("PEERFP");
        offer.info.port = 53317;
        for (const auto& file : files) offer.files.emplace_back(file.id, file);
        const QString path = root_.filePath(QStringLiteral("offer-%1.json").arg(++offers_));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(jsonBytes(offer.toJson()));
        return path;
    }
    QStringList post(ApiRoute route, const QString& query = {}) const {
        return {QStringLiteral("-X"), QStringLiteral("POST"), url(route, query)};
    }
    // Sends the file byte for byte; curl's plain data option would drop line breaks. The option
    // also makes the request a POST.
    QStringList postFile(ApiRoute route, const QString& file, const QString& query = {}) const {
        return {QStringLiteral("--data-binary"), u'@' + file, url(route, query)};
    }

    // Offers the files and accepts them all on the receive screen; the answer of the offer.
    PrepareUploadResponseDto offerAndAccept(const std::vector<FileDto>& files) {
        auto pending = curlLater(postFile(ApiRoute::prepareUpload, offerFile(files)));
        // Earlier offers of the same test may have raised the count, so the wait is for a change
        // from here and not for a fixed number. With quickSave on, an ordinary offer opens no
        // receive page and this wait would run out; such tests send their offers directly.
        const int before = screens_.receivePages;
        EXPECT_TRUE(processEventsUntil([&] { return screens_.receivePages > before; }));
        // The selection pairs each id with the name to save under. Passing the offered name back
        // keeps it, and a file left out would be skipped.
        FileSelection all;
        for (const auto& file : files) all.emplace_back(file.id, file.fileName);
        server_->acceptFileRequest(all);
        const Reply reply = finish(*pending);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return PrepareUploadResponseDto::fromJson(parseJsonObject(reply.body).value()).value();
    }
    // Empty when the answer has no token for that id, as for a file that was not selected.
    static QString tokenOf(const PrepareUploadResponseDto& answer, const QString& fileId) {
        for (const auto& [id, token] : answer.files)
            if (id == fileId) return token;
        return {};
    }
    QString uploadQuery(const PrepareUploadResponseDto& answer, const QString& fileId) const {
        // All three values are filled in by one call, so a percent sign inside one of them is not
        // taken for the next placeholder.
        return QStringLiteral("sessionId=%1&fileId=%2&token=%3").arg(answer.sessionId, fileId, tokenOf(answer, fileId));
    }
    // Sources lie beside the destination, not in it, so a listing of the destination shows only
    // what the server put there. Writing the same name again replaces the earlier content.
    QString writeSource(const QString& name, const QByteArray& content) {
        const QString path = root_.filePath(QStringLiteral("src-") + name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(content);
        return path;
    }
    // An upload written by hand: `announced` as its length, `body` as what is really sent, then
    // the connection is closed (`thenClose`) or held open for a few seconds.
    std::unique_ptr<QProcess> rawUpload(const QString& query, int announced, const QString& body, bool thenClose) {
        auto process = std::make_unique<QProcess>();
        // Bash opens the connection itself, because curl would not announce a length that differs
        // from what it sends. The body becomes part of printf's format, so it must hold no percent
        // sign or single quote. The quotes also keep the shell from reading the & of the query.
        process->start(QStringLiteral("bash"), {QStringLiteral("-c"),
            QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'POST %2?%3 HTTP/1.1\\r\\nHost: x\\r\\nContent-Length: %4\\r\\n\\r\\n%5' >&3; %6")
                .arg(port_).arg(apiRouteV2(ApiRoute::upload), query).arg(announced).arg(body, thenClose ? QStringLiteral("exec 3>&-") : QStringLiteral("sleep 5"))});
        process->waitForStarted();
        return process;
    }
    // An upload of 150,000 bytes whose last 50,000 wait for a line on the process's input; the
    // process prints the whole answer (the connection closes after it). Returns once the first
    // bytes are in the file.
    void heldBackUpload(QProcess& sending, const QString& query) {
        // The shell sends the header and 100,000 bytes, then stops at its read command until the
        // test writes a line; 50,000 more bytes complete the announced 150,000. The caller owns
        // the process and decides when the rest goes.
        sending.start(QStringLiteral("bash"), {QStringLiteral("-c"),
            QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'POST %2?%3 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                           "Content-Length: 150000\r\n\r\n' >&3; head -c 100000 /dev/zero >&3; read go; head -c 50000 /dev/zero >&3; cat <&3")
                .arg(port_).arg(apiRouteV2(ApiRoute::upload), query)});
        // The partial file's name begins with a dot, so the listing has to ask for hidden files or
        // it would come back empty.
        const auto partial = [&] { return QDir(dest()).entryList({QStringLiteral(".quillmoss-*.part")}, QDir::Files | QDir::Hidden); };
        // Waiting for the file to exist is not enough, as it can be there before anything is
        // written. Its size must be above zero, so that what the test does next falls in the
        // middle of the body. A failed wait ends only this helper, hence the
        // ASSERT_NO_FATAL_FAILURE around calls to it.
        ASSERT_TRUE(processEventsUntil([&] {
            const QStringList arriving = partial();
            return arriving.size() == 1 && QFileInfo(dest() + u'/' + arriving[0]).size() > 0;
        }));
    }
    // Looks for part of a line in everything logged since SetUp. A text that an earlier step
    // already logged is found as well, so a test with rounds needs a text that differs in each.
    bool logged(const QString& text) {
        const std::lock_guard lock(logMutex_);
        return std::any_of(logLines_.begin(), logLines_.end(), [&](const QString& line) { return line.contains(text); });
    }
    // Needs a running server: after stopServer() or before a start there is no state to look into.
    const std::optional<ReceiveSessionState>& session() const { return server_->state()->session; }
    std::vector<MessageEntityTbData> historyRows() {
        std::optional<Result<std::vector<MessageEntityTbData>>> rows;
        // The query answers through the event loop, so the loop is turned until the result is in.
        // An error or a wait that runs out gives an empty list, the same as an empty table.
        MessageEntityDao(database_).getList().then(QCoreApplication::instance(), [&](auto result) { rows = std::move(result); });
        processEventsUntil([&] { return rows.has_value(); });
        return rows && rows->ok() ? rows->value() : std::vector<MessageEntityTbData>{};
    }
    // The history row of a file of that name fails: `raise` is how ("ABORT": the row alone,
    // "ROLLBACK": the whole transaction), `message` what it says.
    void refuseHistoryRow(const QString& fileName, const char* raise, const char* message) {
        historyRows();  // opens the database so the table exists
        // The trigger is put into the database file from outside, by the sqlite3 program, so the
        // server's own insert meets a genuine database error. Its name is fixed, so a test can set
        // up only one: a second CREATE TRIGGER with that name would be refused.
        const test::ProcessResult trigger = runProcess(QStringLiteral("sqlite3"),
            {root_.filePath(QStringLiteral("kvo.db")),
             QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON message_entity_tb WHEN NEW.file_name = '%1' "
                            "BEGIN SELECT RAISE(%2, '%3'); END;")
                 .arg(fileName, QLatin1String(raise), QLatin1String(message))});
        ASSERT_EQ(trigger.exitCode, 0) << trigger.err.toStdString();
    }

    // Declared before database_, whose initializer needs its path; members are built in this
    // order.
    QTemporaryDir root_;
    AppDatabase database_{AppDatabase::Options{root_.path()}};
    std::unique_ptr<PersistenceService> persistence_;
    std::unique_ptr<NearbyDevicesNotifier> nearby_;
    std::unique_ptr<ReceiveHistoryNotifier> history_;
    ProgressNotifier progress_;
    FakeScreens screens_;
    FakeWindow window_;
    FakeSignedInUser user_;
    FakeCloudDevices cloudDevices_;
    FakeCloudStore cloudStore_;
    SettingsState settings_;
    StoredSecurityContext identity_;
    ReceiveServices services_;
    // Empty between reset() and newServer(). Helpers that ask for the session must not be called
    // then.
    std::unique_ptr<ServerNotifier> server_;
    quint16 port_ = 0;
    bool https_ = false;
    int offers_ = 0;
    // Extra curl options for each later request made through curlArgs. Empty, unless a test
    // presents a client certificate.
    QStringList clientCertArgs_;
    QStringList discoveryLines_;
    QStringList cancelNotices_;
    std::mutex logMutex_;
    QStringList logLines_;
};

TEST_F(ReceiveServerTest, LifecycleRules) {
    // A name of spaces counts as no name, so the server takes the one from services.randomAlias.
    const auto blank = server_->startServer(QStringLiteral("   "), test::freePort(), false);
    ASSERT_TRUE(blank.ok());
    EXPECT_EQ(server_->state()->alias, QStringLiteral("Clever Mango"));
    EXPECT_TRUE(logged(QStringLiteral("Starting server...")));
    EXPECT_TRUE(logged(QStringLiteral("Server started. (Port: %1, HTTP only)").arg(server_->state()->port)));
    // A second start is not an error, but its result holds no value, and neither the new name nor
    // the request for HTTPS takes effect on the running server.
    const auto again = server_->startServer(QStringLiteral("Other"), test::freePort(), true);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again->has_value());
    EXPECT_TRUE(logged(QStringLiteral("Server already running.")));
    EXPECT_EQ(server_->state()->alias, QStringLiteral("Clever Mango"));
    server_->stopServer();
    EXPECT_FALSE(server_->state().has_value());
    server_->stopServer();  // stopping a stopped server only logs
    EXPECT_TRUE(logged(QStringLiteral("Server stopped.")));

    // Ports outside 1 to 65535 fall back to 53317 instead of failing. The stop in each round is
    // needed, or the next start would only report a server that already runs and the port would
    // prove nothing.
    for (const int port : {-1, 70000, 0}) {
        const auto started = server_->startServer(QStringLiteral("A"), port, false);
        ASSERT_TRUE(started.ok()) << port << started.error().message.toStdString();
        EXPECT_EQ(server_->state()->port, 53317) << port;
        server_->stopServer();
    }
}

TEST_F(ReceiveServerTest, InfoRegisterShowAndUnknownPaths) {
    start();
    const struct {
        QStringList args;
        QString source;
        int status;
        QByteArray body;  // empty: not checked
    } cases[] = {
        {{url(ApiRoute::info, QStringLiteral("fingerprint=") + identity_.certificateHash)}, QStringLiteral("127.0.0.1"), 412, R"({"message":"Self-discovered"})"},
        {{QStringLiteral("-I"), url(ApiRoute::info)}, QStringLiteral("127.0.0.1"), 200, {}},
        {{url(ApiRoute::info).replace(QStringLiteral("info"), QStringLiteral("nothing"))}, QStringLiteral("127.0.0.1"), 404, {}},
        {post(ApiRoute::show, QStringLiteral("token=show-secret")), QStringLiteral("127.0.0.1"), 200, "{}"},
        {post(ApiRoute::show, QStringLiteral("token=wrong")), QStringLiteral("127.0.0.1"), 403, R"({"message":"Invalid token"})"},
        {post(ApiRoute::show), QStringLiteral("127.0.0.1"), 403, R"({"message":"Invalid token"})"},
        {{QStringLiteral("--data-binary"), QStringLiteral("{not json"), url(ApiRoute::registerDevice)}, QStringLiteral("127.0.0.2"), 400, R"({"message":"Request body malformed"})"},
    };
    for (const auto& c : cases) {
        const Reply reply = curl(c.args, c.source);
        EXPECT_EQ(reply.status, c.status) << c.args.join(u' ').toStdString();
        // Rows with an empty body leave it unchecked: the HEAD request prints headers in its
        // place, and for the unknown path only the 404 counts.
        if (!c.body.isEmpty()) {
            EXPECT_EQ(reply.body, c.body) << c.args.join(u' ').toStdString();
        }
    }
    // The request may be answered before the window is raised, so this waits for it. Exactly one
    // is expected: the row with the right token counts, and the two with a wrong or absent one
    // must not.
    processEventsUntil([&] { return window_.shown > 0; }, 30000);
    EXPECT_EQ(window_.shown, 1);

    const Reply info = curl({url(ApiRoute::info)});
    const auto infoJson = parseJsonObject(info.body).value();
    EXPECT_EQ(infoJson["alias"], "Receiver");
    EXPECT_EQ(infoJson["version"], "2.0");
    EXPECT_EQ(infoJson["did"], "sp_self");
    // The info answer lists the server's addresses, while the answer to a register below has null
    // in the same field.
    EXPECT_EQ(infoJson["allIps"], OrderedJson::array({"127.0.0.1"}));

    RegisterDto peer;
    peer.alias = QStringLiteral("Peer");
    peer.did = QStringLiteral("sp_peer");
    peer.fingerprint = QStringLiteral("PEERFP");
    const Reply registered = curl({QStringLiteral("--data-binary"), QString::fromUtf8(jsonBytes(peer.toJson())), url(ApiRoute::registerDevice)},
                                  QStringLiteral("127.0.0.2"));
    EXPECT_EQ(registered.status, 200);
    EXPECT_TRUE(parseJsonObject(registered.body).value()["allIps"].is_null());
    ASSERT_TRUE(nearby_->getByDid(QStringLiteral("sp_peer")).has_value());
    // The peer names no address here; the stored one comes from the connection, which was made
    // from 127.0.0.2.
    EXPECT_EQ(nearby_->getByDid(QStringLiteral("sp_peer"))->ip, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(persistence_->getDevices().size(), 1u);
    EXPECT_EQ(discoveryLines_.last(), QStringLiteral("[DISCOVER/TCP] Received \"/register\" HTTP request: Peer (127.0.0.2)"));

    // The same peer with the server's own certificate hash is refused with 412, like the info
    // request above.
    peer.fingerprint = identity_.certificateHash;
    const Reply self = curl({QStringLiteral("--data-binary"), QString::fromUtf8(jsonBytes(peer.toJson())), url(ApiRoute::registerDevice)});
    EXPECT_EQ(self.status, 412);

    // A register body describes one device; a body far larger is refused before it is parsed.
    RegisterDto huge;
    // A name of 204,800 characters makes the body too large whatever the other fields add. It is
    // sent from a file, since an argument of that length would not fit a command line.
    huge.alias = QString(200 * 1024, u'a');
    huge.did = QStringLiteral("sp_huge");
    huge.fingerprint = QStringLiteral("HUGEFP");
    const Reply tooLarge = curl({QStringLiteral("--data-binary"), u'@' + writeSource(QStringLiteral("huge.json"), jsonBytes(huge.toJson())),
                                 url(ApiRoute::registerDevice)},
                                QStringLiteral("127.0.0.3"));
    EXPECT_EQ(tooLarge.status, 413);
    // The status alone would not show that the body was left unused, so the device must not have
    // been added either.
    EXPECT_FALSE(nearby_->getByDid(QStringLiteral("sp_huge")).has_value());
}

// Where the services report every change of what /info shows, the server thread answers it while
// the application thread is busy (here: blocked in a wait that turns no event loop), with the
// bytes that thread would answer after each change: a server without the reports, reading the
// same device, stands beside it as the reference.
TEST_F(ReceiveServerTest, InfoAnsweredWithoutTheApplicationThreadFollowsEveryChange) {
    DeviceInfoResult device{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("host")};
    QStringList addresses{QStringLiteral("127.0.0.1")};
    // Stands for whoever reports changes of the device data. Changing device or addresses is not
    // enough for the server under test: a step must also emit the signal.
    NotifierSignals deviceCard;
    services_.deviceInfo = [&] { return device; };
    services_.localIps = [&] { return addresses; };
    // Built before watchDeviceCard is set, and that order is what makes it the reference: it gets
    // no reports and has to read the device for itself.
    ServerNotifier reference(services_);
    reference.setListenAddress(QStringLiteral("127.0.0.1"));
    const quint16 referencePort = test::freePort();
    ASSERT_TRUE(reference.startServer(QStringLiteral("Receiver"), referencePort, false).ok());
    // The connection is tied to the context object the server passes in, so it ends together with
    // that object.
    services_.watchDeviceCard = [&](QObject* context, std::function<void()> changed) {
        QObject::connect(&deviceCard, &NotifierSignals::changed, context, std::move(changed));
    };
    newServer();
    start();

    // The wait blocks this thread without turning the event loop, so an answer can come only from
    // the server's own thread. Curl gives up after 10 seconds, before the 15 of the wait, so a
    // server that needs this thread shows as a wrong status rather than a hang.
    const auto blockedAnswer = [&](const QString& query = {}) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), curlArgs({QStringLiteral("--max-time"), QStringLiteral("10"), url(ApiRoute::info, query)},
                                                    QStringLiteral("127.0.0.1")));
        curl.waitForFinished(15000);
        return parse(curl.readAllStandardOutput());
    };
    const auto referenceAnswer = [&] {
        return curl({targetRaw(ApiRoute::info, QStringLiteral("127.0.0.1"), referencePort, false)});
    };
    CrossFile shared;
    shared.name = QStringLiteral("message.txt");
    shared.fileType = FileType::text;
    shared.bytes = QByteArray("hello");
    shared.size = 5;
    // The first two changes of the device emit the signal themselves. The web share and the
    // restart go through the server's own methods instead, and are done to both servers so that
    // their answers stay comparable.
    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"as started", [] {}},
        {"new addresses", [&] {
             addresses = {QStringLiteral("192.168.3.4"), QStringLiteral("10.0.0.7")};
             emit deviceCard.changed();
         }},
        {"new device type and model", [&] {
             device.deviceType = DeviceType::headless;
             device.deviceModel = QStringLiteral("Other \"model\"");
             emit deviceCard.changed();
         }},
        {"web share on", [&] {
             server_->initializeWebSend({shared});
             reference.initializeWebSend({shared});
         }},
        {"restarted under another name", [&] {
             ASSERT_TRUE(server_->restartServer(QStringLiteral("Renamed"), port_, false).ok());
             ASSERT_TRUE(reference.restartServer(QStringLiteral("Renamed"), referencePort, false).ok());
         }},
    };
    QByteArray previous;
    for (const auto& c : changes) {
        c.apply();
        const Reply answered = blockedAnswer();
        const Reply expected = referenceAnswer();
        EXPECT_EQ(answered.status, 200) << c.change;
        EXPECT_EQ(answered.body, expected.body) << c.change;
        // Each step must change the answer. Without this check, a change that reached neither
        // server would pass, as both would still agree.
        EXPECT_NE(answered.body, previous) << c.change;
        previous = answered.body;
    }
    // The own-fingerprint check must work on the server thread too, not only where the full answer
    // is built.
    const Reply self = blockedAnswer(QStringLiteral("fingerprint=") + identity_.certificateHash);
    EXPECT_EQ(self.status, 412);
    EXPECT_EQ(self.body, R"({"message":"Self-discovered"})");
}

TEST_F(ReceiveServerTest, ThreeFilesLandByteIdenticalWithTimesAndHistory) {
    start();
    // Cloud rows are expected only for a signed-in user.
    user_.logined = true;
    // 3,145,728 + 11 + 3 bytes, 3,145,742 in all: not a multiple of any usual block size, and with
    // an ending that differs from the rest, so a lost tail changes the digest.
    const QByteArray big = QByteArray(3 * 1024 * 1024 + 11, 'x') + "end";
    // Two of the times have odd milliseconds, 500 and 999, so a time cut to whole seconds fails.
    // The third name has folders, which must be made below the destination.
    const std::vector<FileDto> files = {
        fileDto(QStringLiteral("f1"), QStringLiteral("notes.txt"), 5, 1600000000000),
        fileDto(QStringLiteral("f2"), QStringLiteral("big.bin"), big.size(), 1650000000500),
        fileDto(QStringLiteral("f3"), QStringLiteral("album/2024/a.png"), 4, 1700000000999),
    };
    const QByteArray contents[] = {"hello", big, "\x89PNG"};
    const auto answer = offerAndAccept(files);
    EXPECT_EQ(answer.files.size(), 3u);
    EXPECT_EQ(session()->status, SessionStatus::sending);
    std::map<QString, std::vector<double>> reported;  // every fraction each file went through
    // Progress is sampled at each change signal, since the values are gone once the session
    // closes. Zeros and repeats are left out, which keeps the last entry as the furthest value
    // shown.
    QObject::connect(&progress_, &ProgressNotifier::changed, [&] {
        for (const auto& file : files) {
            const double now = progress_.getProgress(answer.sessionId, file.id);
            auto& seen = reported[file.id];
            if (now > 0 && (seen.empty() || seen.back() != now)) seen.push_back(now);
        }
    });

    // One upload after another, each with the token that the offer's answer gave for that file.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Reply reply = curl(postFile(ApiRoute::upload, writeSource(files[i].id, contents[i]), uploadQuery(answer, files[i].id)));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        EXPECT_EQ(reply.body, "{}");
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString saved = dest() + u'/' + files[i].fileName;
        EXPECT_EQ(sha256(saved), QCryptographicHash::hash(contents[i], QCryptographicHash::Sha256)) << files[i].fileName.toStdString();
        EXPECT_EQ(QFileInfo(saved).lastModified().toMSecsSinceEpoch(), *files[i].lastModifiedMilli);
        ASSERT_FALSE(reported[files[i].id].empty());
        // The progress must end at exactly 1.0, not just near it.
        EXPECT_EQ(reported[files[i].id].back(), 1.0);
    }
    // Uploads are answered before their history rows are written; the session ends after them.
    EXPECT_TRUE(processEventsUntil([&] { return logged(QStringLiteral("Received all files.")); }));
    EXPECT_TRUE(logged(QStringLiteral("Saved notes.txt.")));
    // The session closes by itself and the progress screen goes.
    ASSERT_TRUE(processEventsUntil([&] { return !session().has_value(); }));
    // One pop: the progress screen is taken away once, not once per file.
    EXPECT_EQ(screens_.pops, 1);

    const auto rows = historyRows();
    ASSERT_EQ(rows.size(), 3u);
    QStringList paths;
    for (const auto& row : rows) {
        paths << row.path;
        // History ids are random version 4 UUIDs, and not the sender's short ids f1 to f3, which
        // another sender could use as well.
        EXPECT_EQ(QUuid::fromString(row.id).version(), QUuid::Random);  // ids of this device's own
    }
    EXPECT_TRUE(paths.contains(dest() + QStringLiteral("/album/2024/a.png")));
    // Three file rows but a single message: the cloud message stands for the whole session and
    // goes to the signed-in user, 42, with the sender's device id.
    ASSERT_EQ(cloudStore_.messages.size(), 1u);
    EXPECT_EQ(cloudStore_.messages[0].first, 42);
    EXPECT_EQ(cloudStore_.messages[0].second.senderDeviceId, QStringLiteral("sp_peer"));
    EXPECT_EQ(cloudStore_.files.size(), 3u);
    for (const auto& file : cloudStore_.files) EXPECT_EQ(QUuid::fromString(file.fileId).version(), QUuid::Random);

    // Session ids and tokens never reach the log in the clear.
    const std::lock_guard lock(logMutex_);
    // The lock is taken last and held to the end of the test, since logged() takes the same mutex
    // and calling it from here on would block forever.
    for (const QString& line : logLines_) {
        EXPECT_FALSE(line.contains(answer.sessionId)) << line.toStdString();
        for (const auto& [id, token] : answer.files) EXPECT_FALSE(line.contains(token)) << line.toStdString();
    }
}

TEST_F(ReceiveServerTest, PeerTextsInLogLinesStayOnOneShortLine) {
    start();
    // A line break followed by text shaped like a log entry. If it reached the log as it is, one
    // peer could make a second entry appear.
    const QString forged = QStringLiteral("\r\n2026-03-07 09:05:01.042  [SEVERE] [Main] forged");
    RegisterDto peer;
    // 61,440 more characters: small enough for the register request to be accepted, yet far over
    // the 2,048 allowed for a log line below.
    peer.alias = QStringLiteral("Peer") + forged + QString(60 * 1024, u'A');
    peer.did = QStringLiteral("sp_peer");
    peer.fingerprint = QStringLiteral("PEERFP");
    EXPECT_EQ(curl({QStringLiteral("--data-binary"), u'@' + writeSource(QStringLiteral("peer.json"), jsonBytes(peer.toJson())),
                    url(ApiRoute::registerDevice)}).status, 200);

    // A name with a line break is refused, and the refusal names it on one line.
    const QString name = QStringLiteral("evil") + forged + QStringLiteral(".txt");
    // The second file is never sent. It keeps the session open after the first one fails, so that
    // the next request is judged by its file id and not refused for want of a session.
    const auto answer = offerAndAccept({fileDto(QStringLiteral("f"), name, 2), fileDto(QStringLiteral("g"), QStringLiteral("fine.txt"), 2)});
    curl(postFile(ApiRoute::upload, writeSource(QStringLiteral("f"), "hi"), uploadQuery(answer, QStringLiteral("f"))));
    EXPECT_TRUE(logged(QStringLiteral("evil\\r\\n2026-03-07")));
    // Percent-encoding carries the line break through the query, so the server gets the real
    // characters after decoding. The log must then show them as a visible backslash sequence.
    const QString badId = QStringLiteral("sessionId=%1&fileId=x%2&token=t").arg(answer.sessionId, QString::fromLatin1(QUrl::toPercentEncoding(forged)));
    EXPECT_EQ(curl(post(ApiRoute::upload, badId)).status, 403);
    EXPECT_TRUE(logged(QStringLiteral("Wrong fileId: x\\r\\n2026-03-07")));

    // Discovery lines come through a function of their own and not through the logger, so both
    // lists are joined for the checks.
    QStringList lines = discoveryLines_;
    {
        const std::lock_guard lock(logMutex_);
        lines += logLines_;
    }
    for (const QString& line : lines) {
        // A carriage return is refused anywhere, a line feed only in front of the forged entry.
        EXPECT_FALSE(line.contains(QStringLiteral("\n2026-03-07")) || line.contains(u'\r')) << line.left(200).toStdString();
        EXPECT_LT(line.size(), 2048) << line.left(200).toStdString();
    }
}

TEST_F(ReceiveServerTest, TwoUploadsWithOneNameBothSurvive) {
    start();
    // A file of this name is there before the session, so the first upload already meets a taken
    // name.
    QFile existing(dest() + QStringLiteral("/dup.txt"));
    existing.open(QIODevice::WriteOnly);
    existing.write("keep me");
    // Closed before the first upload, so that its bytes are on disk for the comparison at the end.
    existing.close();
    const auto answer = offerAndAccept({fileDto(QStringLiteral("a"), QStringLiteral("dup.txt"), 3), fileDto(QStringLiteral("b"), QStringLiteral("dup.txt"), 3)});
    EXPECT_EQ(curl(postFile(ApiRoute::upload, writeSource(QStringLiteral("a"), "AAA"), uploadQuery(answer, QStringLiteral("a")))).status, 200);
    EXPECT_EQ(curl(postFile(ApiRoute::upload, writeSource(QStringLiteral("b"), "BBB"), uploadQuery(answer, QStringLiteral("b")))).status, 200);
    const auto read = [&](const QString& name) {
        QFile file(dest() + u'/' + name);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    // Nothing is overwritten. The counter starts at 2, so the first upload gets dup-2.txt and the
    // second, finding that taken as well, dup-3.txt.
    EXPECT_EQ(read(QStringLiteral("dup.txt")), "keep me");
    EXPECT_EQ(read(QStringLiteral("dup-2.txt")), "AAA");
    EXPECT_EQ(read(QStringLiteral("dup-3.txt")), "BBB");
}

TEST_F(ReceiveServerTest, HostileSenderIsRefused) {
    start();
    // Nothing open yet.
    EXPECT_EQ(curl(post(ApiRoute::upload, QStringLiteral("sessionId=x&fileId=y&token=z"))).body, R"({"message":"No session"})");
    const QString other = QStringLiteral("127.0.0.2");

    // One ordinary file and four that must fail: a path that climbs out, an absolute path, a name
    // with a zero byte and one whose body will come up short. The explicit length 7 is needed
    // because the text would otherwise end at its zero byte.
    const std::vector<FileDto> files = {
        fileDto(QStringLiteral("ok"), QStringLiteral("ok.txt"), 2),
        fileDto(QStringLiteral("up"), QStringLiteral("../escape.txt"), 2),
        fileDto(QStringLiteral("abs"), QStringLiteral("/tmp/abs.txt"), 2),
        fileDto(QStringLiteral("nul"), QString::fromUtf8("a\0b.txt", 7), 2),
        fileDto(QStringLiteral("short"), QStringLiteral("short.bin"), 1000),
    };
    // Upload before the user accepted.
    auto pending = curlLater(postFile(ApiRoute::prepareUpload, offerFile(files)));
    // The offer now waits for the user, so the session exists but takes no uploads yet. The next
    // two requests depend on this state.
    ASSERT_TRUE(processEventsUntil([&] { return screens_.receivePages == 1; }));
    const Reply early = curl(post(ApiRoute::upload, QStringLiteral("sessionId=x&fileId=ok&token=z")));
    EXPECT_EQ(early.status, 409);
    EXPECT_EQ(early.body, R"({"message":"Recipient is in wrong state"})");
    // A second offer while the first waits.
    const Reply second = curl(postFile(ApiRoute::prepareUpload, offerFile(files)), other);
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.body, R"({"message":"Blocked by another session"})");
    FileSelection all;
    for (const auto& file : files) all.emplace_back(file.id, file.fileName);
    server_->acceptFileRequest(all);
    const auto answer = PrepareUploadResponseDto::fromJson(parseJsonObject(finish(*pending).body).value()).value();
    const QString body = writeSource(QStringLiteral("two"), "ok");
    // A file that failed never shows as fully arrived: the progress screen would count it as done.
    std::map<QString, double> furthest;
    // It is declared after the map and the answer, so it is destroyed before them.
    const QObject listening;  // disconnects before the locals go
    // Keeps the highest value each file has reached, since a file that showed 1.0 for a moment and
    // then dropped would already have counted as done.
    QObject::connect(&progress_, &ProgressNotifier::changed, &listening, [&] {
        for (const auto& file : files) furthest[file.id] = std::max(furthest[file.id], progress_.getProgress(answer.sessionId, file.id));
    });

    // The order of the rows carries meaning. The refused tries come first and must not use up the
    // token, as the row with the right values still gets 200 after them. The same request once
    // more is refused, because the token was spent by the success. An unknown file id gives the
    // same message as a wrong token.
    const struct {
        QString query;
        QString source;
        int status;
        QByteArray message;
    } cases[] = {
        {uploadQuery(answer, QStringLiteral("ok")), other, 403, R"({"message":"Invalid IP address: 127.0.0.2"})"},
        {QStringLiteral("sessionId=%1&token=%2").arg(answer.sessionId, tokenOf(answer, QStringLiteral("ok"))), QStringLiteral("127.0.0.1"), 400, R"({"message":"Missing parameters"})"},
        {QStringLiteral("sessionId=wrong&fileId=ok&token=%1").arg(tokenOf(answer, QStringLiteral("ok"))), QStringLiteral("127.0.0.1"), 403, R"({"message":"Invalid session id"})"},
        {QStringLiteral("sessionId=%1&fileId=ok&token=wrong").arg(answer.sessionId), QStringLiteral("127.0.0.1"), 403, R"({"message":"Invalid token"})"},
        {QStringLiteral("sessionId=%1&fileId=nope&token=wrong").arg(answer.sessionId), QStringLiteral("127.0.0.1"), 403, R"({"message":"Invalid token"})"},
        {uploadQuery(answer, QStringLiteral("ok")), QStringLiteral("127.0.0.1"), 200, "{}"},
        {uploadQuery(answer, QStringLiteral("ok")), QStringLiteral("127.0.0.1"), 403, R"({"message":"Invalid token"})"},  // token reused
        {uploadQuery(answer, QStringLiteral("up")), QStringLiteral("127.0.0.1"), 500, R"({"message":"Could not save file"})"},
        {uploadQuery(answer, QStringLiteral("abs")), QStringLiteral("127.0.0.1"), 500, R"({"message":"Could not save file"})"},
        {uploadQuery(answer, QStringLiteral("nul")), QStringLiteral("127.0.0.1"), 500, R"({"message":"Could not save file"})"},
    };
    for (const auto& c : cases) {
        const Reply reply = curl(postFile(ApiRoute::upload, body, c.query), c.source);
        EXPECT_EQ(reply.status, c.status) << c.query.toStdString();
        EXPECT_EQ(reply.body, c.message) << c.query.toStdString();
    }
    // Parameters that are present are masked with stars and only the absent one is named as null,
    // so the line helps without giving away the token or session id.
    EXPECT_TRUE(logged(QStringLiteral("Missing parameters: fileId=null, token=***, sessionId=***")));
    EXPECT_TRUE(logged(QStringLiteral("Invalid ip address: 127.0.0.2 (expected: 127.0.0.1)")));
    // ../escape.txt would land in the root beside the destination, so that is where to look for
    // it.
    EXPECT_FALSE(QFile::exists(root_.filePath(QStringLiteral("escape.txt"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/abs.txt")));

    // A body shorter than announced: the connection ends early and no partial file stays.
    std::optional<FileStatus> shortStatus;
    std::optional<SessionStatus> lastStatus;
    // The session is cleared once it ends, so the last status of the file and of the session are
    // noted while they can still be seen.
    server_->watch(&progress_, [&](const std::optional<ServerState>& state) {
        if (!state || !state->session) return;
        shortStatus = state->session->file(QStringLiteral("short"))->status;
        lastStatus = state->session->status;
    });
    // Announces 1000 bytes, sends the 13 of this text and closes. This is the last open file, so
    // its failure also ends the session.
    auto cut = rawUpload(uploadQuery(answer, QStringLiteral("short")), 1000, QStringLiteral("only a little"), true);
    ASSERT_TRUE(processEventsUntil([&] { return !session().has_value(); }));
    cut->waitForFinished();
    EXPECT_EQ(shortStatus, FileStatus::failed);
    EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/short.bin")));
    // Every file is done: one saved, four failed.
    EXPECT_EQ(lastStatus, SessionStatus::finishedWithErrors);
    // The exact list shows that only the one good file was kept, and under its own name.
    EXPECT_EQ(QDir(dest()).entryList(QDir::Files), QStringList{QStringLiteral("ok.txt")});
    EXPECT_EQ(furthest[QStringLiteral("ok")], 1.0);
    for (const char* failed : {"up", "abs", "nul", "short"}) EXPECT_LT(furthest[QString::fromLatin1(failed)], 1.0) << failed;
}

TEST_F(ReceiveServerTest, AHistoryRowThatCannotBeWrittenFailsItsFileAndEndsTheSessionWithErrors) {
    start();
    // Refuses the row for b.txt alone, so the row for a.txt has to survive.
    refuseHistoryRow(QStringLiteral("b.txt"), "ABORT", "the disk refused the row");
    const auto answer = offerAndAccept({fileDto(QStringLiteral("a"), QStringLiteral("a.txt"), 5),
                                        fileDto(QStringLiteral("b"), QStringLiteral("b.txt"), 5)});
    SessionStatus ended = SessionStatus::sending;
    // Remembers how the session ended, whether or not it is still there afterwards. The initial
    // value doubles as the sign that no end has been seen yet.
    const QMetaObject::Connection watcher = server_->watch(&progress_, [&](const std::optional<ServerState>& state) {
        if (state && state->session && state->session->status != SessionStatus::sending) ended = state->session->status;
    });
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")}) {
        const Reply reply = curl(postFile(ApiRoute::upload, writeSource(id, "hello"), uploadQuery(answer, id)));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();  // answered once the file is in place
    }
    ASSERT_TRUE(processEventsUntil([&] { return ended != SessionStatus::sending; }));
    QObject::disconnect(watcher);
    EXPECT_EQ(ended, SessionStatus::finishedWithErrors);
    // The session may have closed by itself by now, so its files are looked at only if it is still
    // there. The checks on the end status and on the rows hold either way.
    if (session()) {
        EXPECT_EQ(session()->file(QStringLiteral("a"))->status, FileStatus::finished);
        EXPECT_EQ(session()->file(QStringLiteral("b"))->status, FileStatus::failed);
        EXPECT_TRUE(session()->file(QStringLiteral("b"))->error->message.contains(QStringLiteral("the disk refused the row")));
    }
    const auto rows = historyRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fileName, QStringLiteral("a.txt"));
}

TEST_F(ReceiveServerTest, AHistoryBatchThatCannotBeWrittenFailsEachOfItsFilesWithTheError) {
    start();
    // Refusing with ROLLBACK loses the whole transaction: every row of the batch with "c.txt".
    refuseHistoryRow(QStringLiteral("c.txt"), "ROLLBACK", "the disk refused the batch");
    // Six files, so that c.txt has a chance to share its transaction with others.
    const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                          QStringLiteral("e"), QStringLiteral("f")};
    std::vector<FileDto> files;
    for (const QString& id : ids) files.push_back(fileDto(id, id + QStringLiteral(".txt"), 5));
    const auto answer = offerAndAccept(files);
    std::optional<ReceiveSessionState> ended;
    // Copies the whole session, because its files are needed after it has closed itself.
    const QMetaObject::Connection watcher = server_->watch(&progress_, [&](const std::optional<ServerState>& state) {
        if (state && state->session && state->session->status != SessionStatus::sending) ended = state->session;
    });
    // All at once, so rows arrive while others are being written.
    std::vector<std::unique_ptr<QProcess>> uploads;
    for (const QString& id : ids) uploads.push_back(curlLater(postFile(ApiRoute::upload, writeSource(id, "hello"), uploadQuery(answer, id))));
    // Every upload gets 200, also those whose row is lost, since the answer comes once the file is
    // in place.
    for (auto& upload : uploads) EXPECT_EQ(finish(*upload).status, 200);
    ASSERT_TRUE(processEventsUntil([&] { return ended.has_value(); }));
    QObject::disconnect(watcher);
    EXPECT_EQ(ended->status, SessionStatus::finishedWithErrors);

    // A file is finished exactly when its row was written; the others failed with the reason.
    std::set<QString> stored;
    // Which rows shared a transaction with c.txt depends on timing, so the test cannot name them
    // beforehand. It reads the database and holds each file's status against it.
    for (const MessageEntityTbData& row : historyRows()) stored.insert(row.fileName);
    for (const QString& id : ids) {
        const ReceivingFile* file = ended->file(id);
        ASSERT_NE(file, nullptr);
        if (stored.count(id + QStringLiteral(".txt"))) {
            EXPECT_EQ(file->status, FileStatus::finished) << id.toStdString();
        } else {
            EXPECT_EQ(file->status, FileStatus::failed) << id.toStdString();
            ASSERT_TRUE(file->error.has_value());
            EXPECT_TRUE(file->error->message.contains(QStringLiteral("the disk refused the batch"))) << id.toStdString();
        }
    }
    // The one file that must fail in every run, whatever else was in its batch.
    EXPECT_EQ(ended->file(QStringLiteral("c"))->status, FileStatus::failed);
    EXPECT_TRUE(logged(QStringLiteral("the disk refused the batch")));
}

TEST_F(ReceiveServerTest, AWatcherThatClosesTheSessionOnChangeLeavesUploadsSound) {
    start();
    user_.logined = true;
    // Closes the session as soon as a file is saved, or as soon as the session has finished.
    for (const bool onFinish : {false, true}) {
        // Two points at which the session vanishes: while the upload that caused the change may
        // still be in progress, and when the whole session has just finished.
        SCOPED_TRACE(onFinish ? "closed when the session finishes" : "closed when the file is saved");
        const QString fileName = onFinish ? QStringLiteral("second.txt") : QStringLiteral("first.txt");
        const auto answer = offerAndAccept({fileDto(QStringLiteral("f"), fileName, 5)});
        const QMetaObject::Connection watcher = server_->watch(&progress_, [&](const std::optional<ServerState>& state) {
            if (!state || !state->session) return;
            const bool closeNow = onFinish ? state->session->status == SessionStatus::finished
                                           : state->session->file(QStringLiteral("f"))->status == FileStatus::finished;
            // Closes the session from inside the notification about it, so the code that sent the
            // notification finds its session gone when it goes on.
            if (closeNow) server_->closeSession();
        });
        const Reply reply = curl(postFile(ApiRoute::upload, writeSource(fileName, "hello"), uploadQuery(answer, QStringLiteral("f"))));
        // The session finishes once the file's history row is written, after the answer.
        EXPECT_TRUE(processEventsUntil([&] { return !session().has_value(); }));
        // Must go before the next round, as the watcher refers to variables of this one.
        QObject::disconnect(watcher);
        // The bytes are kept whatever the answer; the upload is answered, not dropped.
        EXPECT_TRUE(reply.status == 200 || reply.status == 500) << reply.status;
        QFile saved(dest() + u'/' + fileName);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), "hello");
    }
    // Closing early must not cost a row: one for each round.
    EXPECT_EQ(historyRows().size(), 2u);
}

// The leak checker at the end of the run shows a chain of saves that holds itself.
TEST_F(ReceiveServerTest, ACloudRowSaveThatNeverAnswersLeavesNothingBehind) {
    start();
    user_.logined = true;
    // The file row is recorded but its future never gets a value, so whatever was to follow it
    // stays undone.
    cloudStore_.fileRowsAnswer = false;
    const auto answer = offerAndAccept({fileDto(QStringLiteral("f"), QStringLiteral("f.txt"), 5)});
    const Reply reply = curl(postFile(ApiRoute::upload, writeSource(QStringLiteral("f.txt"), "hello"), uploadQuery(answer, QStringLiteral("f"))));
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    // The session still ends: it does not wait for the cloud to confirm.
    ASSERT_TRUE(processEventsUntil([&] { return !session().has_value(); }));
    EXPECT_EQ(cloudStore_.files.size(), 1u);
    EXPECT_TRUE(cloudStore_.messages.empty());  // the message waits for its rows
}

TEST_F(ReceiveServerTest, ABodyLongerThanAnnouncedKeepsOnlyTheAnnouncedBytes) {
    start();
    const auto answer = offerAndAccept({fileDto(QStringLiteral("f"), QStringLiteral("f.bin"), 4)});
    // Announces four bytes, sends eight and holds the connection open, so the upload must end by
    // its length and not by the close.
    auto longer = rawUpload(uploadQuery(answer, QStringLiteral("f")), 4, QStringLiteral("ABCDEFGH"), false);
    ASSERT_TRUE(processEventsUntil([&] { return !session().has_value(); }));
    // The shell would otherwise go on sleeping with the connection open.
    longer->kill();
    longer->waitForFinished();
    QFile saved(dest() + QStringLiteral("/f.bin"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "ABCD");
}

TEST_F(ReceiveServerTest, ABodyOfAnotherSizeThanTheOfferedFileFailsAndLeavesNoFile) {
    start();
    // With chunked encoding curl announces no length, so the server can judge the size only as the
    // bytes come in.
    const QStringList chunked{QStringLiteral("-H"), QStringLiteral("Transfer-Encoding: chunked")};
    // An HTTP/1.0 request without a length has no body: the upload ends at its header.
    const QStringList http10{QStringLiteral("HTTP/1.0, no length")};
    struct Case {
        const char* name;
        qint64 offered;
        QByteArray body;
        QStringList extraArgs;
        QString error;  // what the failure says
    } const cases[] = {
        // Refused from its length alone, before a byte is written.
        {"announced longer", 4, "0123456789", {}, QStringLiteral("The body of 10 bytes is longer than the 4 bytes offered")},
        {"announced shorter", 1000, QByteArray(500, 's'), {}, QStringLiteral("The body of 500 bytes is shorter than the 1000 bytes offered")},
        {"announced empty", 1000, QByteArray(), {}, QStringLiteral("The body of 0 bytes is shorter than the 1000 bytes offered")},
        {"chunked, small", 4, "0123456789", chunked, QStringLiteral("longer than the 4 bytes expected")},
        // Cut once it passes the offered size, long before its end.
        {"chunked, large", 100000, QByteArray(8 * 1024 * 1024, 'x'), chunked, QStringLiteral("longer than the 100000 bytes expected")},
        // Written as it comes, then removed when it ends short of the offered size.
        {"chunked, shorter", 1000, QByteArray(500, 's'), chunked, QStringLiteral("The body ended after 500 of the 1000 bytes offered")},
        {"chunked, empty", 1000, QByteArray(), chunked, QStringLiteral("The body ended after 0 of the 1000 bytes offered")},
        {"HTTP/1.0 without a length", 1000, QByteArray(), http10, QStringLiteral("The body ended after 0 of the 1000 bytes offered")},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name in each round keeps the results of the rounds apart.
        const QString name = QStringLiteral("sized%1.bin").arg(++round);
        const auto answer = offerAndAccept({fileDto(QStringLiteral("f"), name, c.offered)});
        Reply reply;
        if (c.extraArgs == http10) {
            // The request has neither a length nor chunks, so its end is the end of its header.
            // The timeout keeps the test from hanging should no answer come.
            const QByteArray raw = runProcess(QStringLiteral("bash"), {QStringLiteral("-c"),
                QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'POST %2?%3 HTTP/1.0\r\nHost: x\r\n\r\n' >&3; timeout 10 cat <&3")
                    .arg(port_).arg(apiRouteV2(ApiRoute::upload), uploadQuery(answer, QStringLiteral("f")))}).out;
            // In HTTP/1.1 500 the first space is at 8, so the three characters from 9 on are the
            // status. The body starts four bytes after the start of the blank line's marker.
            reply = {raw.mid(raw.indexOf(' ') + 1, 3).toInt(), raw.mid(raw.indexOf("\r\n\r\n") + 4)};
        } else {
            reply = curl(c.extraArgs + postFile(ApiRoute::upload, writeSource(name, c.body), uploadQuery(answer, QStringLiteral("f"))));
        }
        // The sender gets one general answer in each case; the exact reason goes to the log only,
        // where the next check looks for it.
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.body, R"({"message":"Could not save file"})");
        EXPECT_TRUE(logged(c.error)) << logLines_.join(u'\n').toStdString();
        // The only file has failed, so the session ends by itself and the next round can make its
        // offer.
        ASSERT_TRUE(processEventsUntil([&] { return !session().has_value(); }));
        EXPECT_EQ(QDir(dest()).entryList(QDir::Files | QDir::Hidden), QStringList{}) << "nothing of the file stays";
    }
}

TEST_F(ReceiveServerTest, OfferAnswersAndCancelMatrix) {
    start();
    const std::vector<FileDto> files = {fileDto(QStringLiteral("f"), QStringLiteral("f.txt"), 1)};
    const QString other = QStringLiteral("127.0.0.2");
    {
        auto pending = curlLater(postFile(ApiRoute::prepareUpload, offerFile(files)));
        ASSERT_TRUE(processEventsUntil([&] { return screens_.receivePages == 1; }));
        // Declining answers the waiting offer with 403 and leaves no session behind.
        server_->declineFileRequest();
        const Reply reply = finish(*pending);
        EXPECT_EQ(reply.status, 403);
        EXPECT_EQ(reply.body, R"({"message":"File request declined by recipient"})");
        EXPECT_FALSE(session().has_value());
    }
    {
        auto pending = curlLater(postFile(ApiRoute::prepareUpload, offerFile(files)));
        ASSERT_TRUE(processEventsUntil([&] { return screens_.receivePages == 2; }));
        // Accepting without any file is a different answer from declining: 204 with an empty body,
        // as nothing needs to be sent.
        server_->acceptFileRequest({});
        const Reply reply = finish(*pending);
        EXPECT_EQ(reply.status, 204);
        EXPECT_EQ(reply.body, "");
        EXPECT_FALSE(session().has_value());
    }
    {
        // The sender cancels while the user decides: its waiting offer is answered at once, not
        // left open until another offer replaces the cancelled session.
        auto pending = curlLater(postFile(ApiRoute::prepareUpload, offerFile(files)));
        ASSERT_TRUE(processEventsUntil([&] { return screens_.receivePages == 3; }));
        EXPECT_EQ(curl(post(ApiRoute::cancel), other).status, 403);  // another address
        const Reply cancelled = curl(post(ApiRoute::cancel));
        EXPECT_EQ(cancelled.status, 200);
        const Reply first = finish(*pending);
        EXPECT_EQ(first.status, 500);
        EXPECT_EQ(first.body, R"({"message":"Server is in invalid state"})");
        EXPECT_EQ(session()->status, SessionStatus::canceledBySender);
        // The cancelled session stays visible with its end time, but takes no uploads. A new offer
        // may replace it, which the next step does without closing it first.
        EXPECT_TRUE(session()->endTime.has_value());
        EXPECT_EQ(curl(post(ApiRoute::upload, QStringLiteral("sessionId=a&fileId=f&token=b"))).status, 409);
        auto replacing = curlLater(postFile(ApiRoute::prepareUpload, offerFile(files)));
        ASSERT_TRUE(processEventsUntil([&] { return screens_.receivePages == 4; }));
        // The name chosen by the user goes into desiredName, while the id stays the sender's.
        server_->acceptFileRequest({{QStringLiteral("f"), QStringLiteral("renamed.txt")}});
        const auto answer = PrepareUploadResponseDto::fromJson(parseJsonObject(finish(*replacing).body).value()).value();
        EXPECT_EQ(session()->file(QStringLiteral("f"))->desiredName, QStringLiteral("renamed.txt"));
        // While sending: the cancel needs the session id.
        EXPECT_EQ(curl(post(ApiRoute::cancel)).status, 403);
        EXPECT_EQ(curl(post(ApiRoute::cancel, QStringLiteral("sessionId=wrong"))).status, 403);
        EXPECT_EQ(curl(post(ApiRoute::cancel, QStringLiteral("sessionId=") + answer.sessionId)).status, 200);
        EXPECT_EQ(session()->status, SessionStatus::canceledBySender);
        server_->closeSession();
    }
    {
        // The receiver cancels: the sender is told, the session goes.
        const auto answer = offerAndAccept(files);
        // Unlike a cancel by the sender, this one leaves no session to look at, and the sender's
        // own later cancel finds none and gets 403.
        server_->cancelSession();
        EXPECT_EQ(cancelNotices_, QStringList{QStringLiteral("127.0.0.1")});
        EXPECT_FALSE(session().has_value());
        EXPECT_EQ(curl(post(ApiRoute::cancel, QStringLiteral("sessionId=") + answer.sessionId)).status, 403);
    }
}

TEST_F(ReceiveServerTest, ACancelledSessionReplacedByTheNextOfferLeavesNoProgressBehind) {
    start();
    const std::vector<FileDto> files = {fileDto(QStringLiteral("a"), QStringLiteral("a.txt"), 5),
                                        fileDto(QStringLiteral("b"), QStringLiteral("b.txt"), 5)};
    const auto cancelled = offerAndAccept(files);
    // Only the first of the two files is sent, so the session is still open when the cancel comes.
    EXPECT_EQ(curl(postFile(ApiRoute::upload, writeSource(QStringLiteral("a"), "hello"), uploadQuery(cancelled, QStringLiteral("a")))).status, 200);
    EXPECT_EQ(curl(post(ApiRoute::cancel, QStringLiteral("sessionId=") + cancelled.sessionId)).status, 200);
    EXPECT_EQ(progress_.getFinishedCount(cancelled.sessionId), 1);  // kept while the user looks at it

    // This offer takes the place of the cancelled session, and with it the progress kept for the
    // old one has to go.
    const auto next = offerAndAccept(files);
    EXPECT_NE(next.sessionId, cancelled.sessionId);
    EXPECT_EQ(progress_.getFinishedCount(cancelled.sessionId), 0);
    EXPECT_EQ(progress_.getProgress(cancelled.sessionId, QStringLiteral("a")), 0.0);
    server_->closeSession();
}

// The destination is opened once for a session's files; one removed between two of them is made
// again for the next, which lands there.
TEST_F(ReceiveServerTest, ADestinationRemovedDuringASessionIsMadeAgain) {
    start();
    // The second file lies in a folder, so both the destination and album have to be made again
    // for it.
    const std::vector<FileDto> files = {fileDto(QStringLiteral("a"), QStringLiteral("a.txt"), 5),
                                        fileDto(QStringLiteral("b"), QStringLiteral("album/b.txt"), 5)};
    const auto answer = offerAndAccept(files);
    for (const auto& file : files) {
        const Reply reply = curl(postFile(ApiRoute::upload, writeSource(file.id, "hello"), uploadQuery(answer, file.id)));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        EXPECT_TRUE(QFile::exists(dest() + u'/' + file.fileName)) << file.fileName.toStdString();
        // Takes away the whole destination after each file, so a folder handle kept from the first
        // file no longer leads to a usable place for the second.
        ASSERT_TRUE(QDir(dest()).removeRecursively());
    }
}

// A body still arriving when its sender cancels is written to its end, answered 500 and removed,
// as its sender is told it failed; the progress shows the share of the offered size that arrived:
// all of it.
TEST_F(ReceiveServerTest, AFileCompletedAfterTheSenderCancelledIsRemovedWithItsShareShown) {
    start();
    const auto answer = offerAndAccept({fileDto(QStringLiteral("f"), QStringLiteral("f.bin"), 150000)});
    QProcess sending;
    ASSERT_NO_FATAL_FAILURE(heldBackUpload(sending, uploadQuery(answer, QStringLiteral("f"))));
    // 100,000 of the 150,000 bytes have been sent at this point, so the cancel falls in the middle
    // of the body.
    EXPECT_EQ(curl(post(ApiRoute::cancel, QStringLiteral("sessionId=") + answer.sessionId)).status, 200);
    sending.write("go\n");
    ASSERT_TRUE(processEventsUntil([&] { return sending.state() == QProcess::NotRunning; }));
    // The shell prints the raw answer, status line and all, so the checks look at its start and
    // its end.
    const QByteArray reply = sending.readAllStandardOutput();
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 500")) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith(R"({"message":"Server is in invalid state"})")) << reply.toStdString();
    EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/f.bin")));
    // Hidden files are listed as well, so a partial file left behind would be noticed.
    EXPECT_TRUE(QDir(dest()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(session()->status, SessionStatus::canceledBySender);
    // The file keeps the status it had when the session stopped: it is neither finished nor
    // failed.
    EXPECT_EQ(session()->file(QStringLiteral("f"))->status, FileStatus::sending);
    EXPECT_TRUE(historyRows().empty());
    EXPECT_DOUBLE_EQ(progress_.getProgress(answer.sessionId, QStringLiteral("f")), 1.0);
    server_->closeSession();
}

// A file in place is answered without waiting for the application thread (here busy: the test
// holds it). When its session stops before the application thread has taken the outcome, a file
// whose sender was told it is saved still counts in a session the sender cancelled, and stays on
// disk whole with its history row when the receiver closed the session.
TEST_F(ReceiveServerTest, AFileAnsweredWhileTheApplicationIsBusyCountsWhateverStopsTheSessionMeanwhile) {
    start();
    for (const bool senderCancels : {true, false}) {
        SCOPED_TRACE(senderCancels ? "the sender cancels" : "the receiver closes");
        // The same name is used in both rounds. An emptied destination keeps the second from being
        // saved as f-2.bin.
        QDir(dest()).removeRecursively();
        QDir().mkpath(dest());
        // Rows of the first round stay in the database, so each round counts from here.
        const std::size_t rowsBefore = historyRows().size();
        // The second file is never sent, so the session cannot finish by itself before the test
        // stops it.
        const auto answer = offerAndAccept({fileDto(QStringLiteral("f"), QStringLiteral("f.bin"), 150000),
                                            fileDto(QStringLiteral("g"), QStringLiteral("g.bin"), 5)});
        QProcess sending;
        ASSERT_NO_FATAL_FAILURE(heldBackUpload(sending, uploadQuery(answer, QStringLiteral("f"))));
        std::unique_ptr<QProcess> cancel;
        if (senderCancels) {
            // Most likely queued for the application thread before the file's outcome.
            cancel = curlLater(post(ApiRoute::cancel, QStringLiteral("sessionId=") + answer.sessionId));
            // Sleeps without turning the event loop: the cancel has time to reach the server, but
            // this thread has not handled it yet.
            QThread::msleep(300);
        }
        sending.write("go\n");
        ASSERT_TRUE(sending.waitForBytesWritten(5000));
        // These waits also keep the event loop still, so an answer that needed this thread would
        // never come and the wait would run out.
        ASSERT_TRUE(sending.waitForFinished(20000)) << "the answer waited for the application thread";
        const QByteArray reply = sending.readAllStandardOutput();
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.toStdString();
        EXPECT_TRUE(reply.endsWith("{}")) << reply.toStdString();

        if (senderCancels) {
            // Only now does the loop turn, and this thread deals with the cancel and the file's
            // outcome, in whichever order they were queued.
            EXPECT_EQ(finish(*cancel).status, 200);
            ASSERT_TRUE(session().has_value());
            EXPECT_EQ(session()->status, SessionStatus::canceledBySender);
            EXPECT_EQ(session()->file(QStringLiteral("f"))->status, FileStatus::finished);
            EXPECT_EQ(session()->file(QStringLiteral("f"))->path, dest() + QStringLiteral("/f.bin"));
            EXPECT_EQ(progress_.getFinishedCount(answer.sessionId), 1);
        }
        server_->closeSession();
        // The session is closed by now, yet the row must still be written, as the sender was told
        // that the file is saved.
        ASSERT_TRUE(processEventsUntil([&] { return historyRows().size() == rowsBefore + 1; })) << "the outcome, after the session";
        EXPECT_EQ(historyRows().back().fileName, QStringLiteral("f.bin"));
        EXPECT_EQ(historyRows().back().path, dest() + QStringLiteral("/f.bin"));
        EXPECT_EQ(QFileInfo(dest() + QStringLiteral("/f.bin")).size(), 150000);
        EXPECT_TRUE(QDir(dest()).entryList({QStringLiteral(".quillmoss-*.part")}, QDir::Files | QDir::Hidden).isEmpty());
    }
    // Gives a surplus row time to arrive, so that the count of two, one for each round, means
    // something.
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(historyRows().size(), 2u);
}

// A folder's files over one kept-alive connection, each answered once it is in place: the session
// still counts every file and writes every row, with a name that cannot be saved (a failed write,
// answered so) and a history row the database refuses among them.
TEST_F(ReceiveServerTest, ManyFilesOverOneConnectionAreCountedWithTheirRows) {
    start();
    constexpr int kFiles = 120;
    // A path that climbs out of the destination, so the save itself fails and the sender sees 500.
    const QString refusedName = QStringLiteral("../up.txt");
    const QString refusedRow = QStringLiteral("f60.txt");
    // The file f60.txt is saved and answered with 200, but its row is refused. So one failure is
    // known to the sender and the other only to the receiver.
    refuseHistoryRow(refusedRow, "ABORT", "the disk refused the row");
    std::vector<FileDto> files;
    for (int i = 0; i < kFiles; ++i) files.push_back(fileDto(QString::number(i), QStringLiteral("f%1.txt").arg(i), 5));
    files[30].fileName = refusedName;
    const auto answer = offerAndAccept(files);
    std::optional<ReceiveSessionState> ended;
    int finishedShown = 0;
    const QMetaObject::Connection watcher = server_->watch(&progress_, [&](const std::optional<ServerState>& state) {
        // Takes the first state after sending and ignores later ones. The finished count is read
        // in the same moment, before the session closes and its progress goes.
        if (!state || !state->session || state->session->status == SessionStatus::sending || ended) return;
        ended = state->session;
        finishedShown = progress_.getFinishedCount(answer.sessionId);
    });

    const QString source = writeSource(QStringLiteral("five"), "hello");
    // A config file lets one curl process send all 120 requests in turn, so it can reuse its
    // connection. The word next separates them, because each has its own address, body, output
    // file and status line.
    const QString config = root_.filePath(QStringLiteral("uploads.conf"));
    QFile out(config);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (int i = 0; i < kFiles; ++i) {
        if (i) out.write("next\n");
        out.write(QStringLiteral("url = \"%1\"\ndata-binary = \"@%2\"\noutput = \"%3\"\nwrite-out = \"%{http_code}\\n\"\n")
                      .arg(url(ApiRoute::upload, uploadQuery(answer, QString::number(i))), source,
                           root_.filePath(QStringLiteral("answer-%1").arg(i)))
                      .toUtf8());
    }
    out.close();
    const test::ProcessResult sent = runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-K"), config}, 120000);
    const QList<QByteArray> codes = sent.out.split('\n');
    // Each status is followed by a line break, so the split gives one empty piece after the last:
    // 121 pieces for 120 files, hence at least.
    ASSERT_GE(codes.size(), kFiles) << sent.err.toStdString();
    for (int i = 0; i < kFiles; ++i) {
        QFile answerFile(root_.filePath(QStringLiteral("answer-%1").arg(i)));
        answerFile.open(QIODevice::ReadOnly);
        const QByteArray body = answerFile.readAll();
        // File 60 is not an exception here, since its row fails only after the answer.
        if (i == 30) {
            EXPECT_EQ(codes[i], "500");
            EXPECT_EQ(body, R"({"message":"Could not save file"})");
        } else {
            EXPECT_EQ(codes[i], "200") << i;
            EXPECT_EQ(body, "{}") << i;
        }
    }

    ASSERT_TRUE(processEventsUntil([&] { return ended.has_value(); }));
    QObject::disconnect(watcher);
    EXPECT_EQ(ended->status, SessionStatus::finishedWithErrors);
    // Failed files count as done too: 120 done, of which two failed.
    EXPECT_EQ(ended->files.doneCount(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(ended->files.failedCount(), 2u);
    EXPECT_EQ(ended->file(QStringLiteral("30"))->status, FileStatus::failed);
    const ReceivingFile* refused = ended->file(QStringLiteral("60"));
    EXPECT_EQ(refused->status, FileStatus::failed);
    ASSERT_TRUE(refused->error.has_value());
    EXPECT_TRUE(refused->error->message.contains(QStringLiteral("the disk refused the row")));
    // At least 118, as the file with the refused row did arrive whole and may be counted as well.
    EXPECT_GE(finishedShown, kFiles - 2);  // every saved file shows whole
    std::set<QString> stored;
    for (const MessageEntityTbData& row : historyRows()) {
        stored.insert(row.fileName);
        EXPECT_TRUE(QFile::exists(row.path)) << row.path.toStdString();
    }
    // 120 files less the one that could not be saved and the one whose row was refused.
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(kFiles - 2));
    EXPECT_FALSE(stored.count(refusedRow));
    EXPECT_FALSE(stored.count(refusedName));
}

// Small uploads are checked, saved and answered while the application thread is busy (here the
// test holds it); it counts them in once it runs. The session's last file is answered once the
// session has ended. A token spent so is refused like any spent token, and once the sender has
// cancelled nothing is taken without the application thread any more.
TEST_F(ReceiveServerTest, SmallUploadsAreTakenWithoutTheApplicationThreadUntilTheSessionStops) {
    start();
    const QString source = writeSource(QStringLiteral("five"), "hello");
    // The answer must come while this thread stands still. Curl gives up after two seconds, and
    // the status is then 0, which the end of this test uses as its sign that nothing was answered.
    const auto uploadWhileBusy = [&](const PrepareUploadResponseDto& answer, const QString& fileId) {
        QProcess sending;  // waited for without running the event loop
        const QStringList args = postFile(ApiRoute::upload, source, uploadQuery(answer, fileId));
        sending.start(QStringLiteral("curl"), curlArgs(QStringList{QStringLiteral("--max-time"), QStringLiteral("2")} + args,
                                                       QStringLiteral("127.0.0.1")));
        sending.waitForFinished(5000);
        return parse(sending.readAllStandardOutput());
    };
    // The third file is held back, so that the first two cannot end the session.
    const auto answer = offerAndAccept({fileDto(QStringLiteral("a"), QStringLiteral("a.txt"), 5),
                                        fileDto(QStringLiteral("b"), QStringLiteral("b.txt"), 5),
                                        fileDto(QStringLiteral("c"), QStringLiteral("c.txt"), 5)});
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")}) {
        const Reply reply = uploadWhileBusy(answer, id);
        EXPECT_EQ(reply.status, 200) << id.toStdString();
        EXPECT_EQ(reply.body, "{}");
        EXPECT_EQ(sha256(dest() + u'/' + id + QStringLiteral(".txt")), sha256(source));
    }
    // This request does turn the event loop. The token was spent on the server thread, and the
    // refusal shows that its use there is known here as well.
    const Reply again = curl(postFile(ApiRoute::upload, source, uploadQuery(answer, QStringLiteral("a"))));
    EXPECT_EQ(again.status, 403);
    EXPECT_EQ(again.body, R"({"message":"Invalid token"})");
    ASSERT_TRUE(session().has_value());
    EXPECT_TRUE(session()->startTime.has_value());
    // Once this thread has run, the session shows the files as if it had taken them itself:
    // finished, without a token, with their path and full progress.
    for (const char* id : {"a", "b"}) {
        const ReceivingFile* file = session()->file(QString::fromLatin1(id));
        EXPECT_EQ(file->status, FileStatus::finished) << id;
        EXPECT_FALSE(file->token.has_value()) << id;
        EXPECT_EQ(file->path, dest() + u'/' + QString::fromLatin1(id) + QStringLiteral(".txt"));
        EXPECT_DOUBLE_EQ(progress_.getProgress(answer.sessionId, QString::fromLatin1(id)), 1.0) << id;
    }
    EXPECT_EQ(session()->status, SessionStatus::sending);
    std::optional<SessionStatus> endedAs;
    // Notes the first end that is seen. Comparing it right after the last answer shows that the
    // session ended before that answer was given.
    const QMetaObject::Connection watcher = server_->watch(&progress_, [&](const std::optional<ServerState>& state) {
        if (!endedAs && state && state->session && state->session->status != SessionStatus::sending)
            endedAs = state->session->status;
    });
    const Reply last = curl(postFile(ApiRoute::upload, source, uploadQuery(answer, QStringLiteral("c"))));
    EXPECT_EQ(last.status, 200);
    EXPECT_EQ(endedAs, SessionStatus::finished) << "the last answer came before the session ended";
    QObject::disconnect(watcher);
    // The rows are waited for, since the count at the end of the test relies on exactly these
    // three.
    ASSERT_TRUE(processEventsUntil([&] { return historyRows().size() == 3; }));
    server_->closeSession();

    const auto cancelled = offerAndAccept({fileDto(QStringLiteral("d"), QStringLiteral("d.txt"), 5),
                                           fileDto(QStringLiteral("e"), QStringLiteral("e.txt"), 5),
                                           fileDto(QStringLiteral("f"), QStringLiteral("f.txt"), 5)});
    EXPECT_EQ(curl(post(ApiRoute::cancel, QStringLiteral("sessionId=") + cancelled.sessionId)).status, 200);
    // The sender has cancelled, so the server thread must leave this upload to the application
    // thread, which is held: curl runs out of time and reports no status.
    EXPECT_EQ(uploadWhileBusy(cancelled, QStringLiteral("d")).status, 0) << "answered without the application thread";
    // With the event loop turning, the same kind of upload gets its proper refusal.
    const Reply refused = curl(postFile(ApiRoute::upload, source, uploadQuery(cancelled, QStringLiteral("e"))));
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body, R"({"message":"Recipient is in wrong state"})");
    EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/d.txt")));
    EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/e.txt")));
    EXPECT_EQ(historyRows().size(), 3u);
}

// A small upload taken on the server thread whose file is complete only after its sender cancelled
// is answered as refused, and its file does not stay: nothing is written down for it either.
TEST_F(ReceiveServerTest, ASmallUploadCompletedAfterItsSessionStoppedDoesNotStay) {
    start();
    const QString source = writeSource(QStringLiteral("five"), "hello");
    // Three small files, so that the session is still open while the first one waits for the disk.
    const auto answer = offerAndAccept({fileDto(QStringLiteral("a"), QStringLiteral("a.txt"), 5),
                                        fileDto(QStringLiteral("b"), QStringLiteral("b.txt"), 5),
                                        fileDto(QStringLiteral("c"), QStringLiteral("c.txt"), 5)});
    // The one disk thread is held, so the upload the server thread takes waits there for its file.
    std::promise<void> release;
    // Shared, because the function that waits on it has to be copyable, and a plain future is not.
    const std::shared_future<void> released = release.get_future().share();
    // The open function of this writer runs on the disk thread and waits there until the test
    // releases it. The file it then opens is the null device, so nothing is left of it.
    auto holder = std::make_unique<QueuedFileWriter>(
        [released]() -> Result<int> {
            released.wait();
            return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        },
        QueuedFileWriter::Options{});
    const auto sending = curlLater(postFile(ApiRoute::upload, source, uploadQuery(answer, QStringLiteral("a"))));
    // The wait gives the upload time to be taken while the cancel has not been sent yet, as the
    // test depends on that order.
    QThread::msleep(300);  // taken by the server thread, and waiting for the disk
    EXPECT_EQ(curl(post(ApiRoute::cancel, QStringLiteral("sessionId=") + answer.sessionId)).status, 200);
    // Must come before the wait for the answer, because the upload cannot complete while the disk
    // thread is held.
    release.set_value();
    const Reply reply = finish(*sending);
    holder.reset();
    // The status is 500 and not the 409 of an upload that comes after the cancel: this one had
    // been taken before.
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, R"({"message":"Server is in invalid state"})");
    EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QDir(dest()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(historyRows().empty());
}

// A sender that has the answer of its session's last file finds the server free: its next offer,
// sent at once on the same connection, is taken, also while the last history rows are written and
// when the last file failed. The session that ended is still counted and recorded whole.
TEST_F(ReceiveServerTest, TheSendersNextOfferRightAfterItsLastAnswerIsTaken) {
    start();
    // Offers are accepted without a user, so curl can send the next one right after the last
    // upload, with no step of the test in between.
    settings_.quickSave = true;
    struct Upload {
        qint64 offered;
        qint64 sent;  // a body of another length fails its file
    };
    struct Shape {
        const char* name;
        std::vector<Upload> uploads;
        SessionStatus ends;
    };
    // The shapes cover a single file, several with an empty one among them, and a last file
    // announced as 4,000 bytes but sent as 10.
    const std::vector<Shape> shapes{
        {"one file", {{5000, 5000}}, SessionStatus::finished},
        {"several files", {{3000, 3000}, {0, 0}, {70000, 70000}}, SessionStatus::finished},
        {"last file failed", {{3000, 3000}, {4000, 10}}, SessionStatus::finishedWithErrors},
    };
    // Counts over all shapes, as the database is kept: 1 after the first, 4 after the second and 5
    // after the third.
    std::size_t rows = 0;
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        const Shape& shape = shapes[s];
        SCOPED_TRACE(shape.name);
        std::vector<FileDto> files;
        for (std::size_t i = 0; i < shape.uploads.size(); ++i)
            files.push_back(fileDto(QString::number(i), QStringLiteral("s%1-%2.bin").arg(s).arg(i), shape.uploads[i].offered));
        const Reply offered = curl(postFile(ApiRoute::prepareUpload, offerFile(files)));
        ASSERT_EQ(offered.status, 200) << offered.body.toStdString();
        const auto answer = PrepareUploadResponseDto::fromJson(parseJsonObject(offered.body).value()).value();
        std::optional<ReceiveSessionState> ended;
        // Checks the session id, because the next offer opens another session while this watcher
        // is still connected.
        const QMetaObject::Connection watcher = server_->watch(&progress_, [&](const std::optional<ServerState>& state) {
            if (!ended && state && state->session && state->session->sessionId == answer.sessionId &&
                state->session->status != SessionStatus::sending)
                ended = state->session;
        });

        // One curl: every upload in turn, then the next offer on the same connection.
        const QString config = root_.filePath(QStringLiteral("sends-%1.conf").arg(s));
        QFile out(config);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Adds one request to the config. The position is 0 only before the first, which must not
        // be preceded by the separator.
        const auto request = [&](const QString& target, const QString& body) {
            if (out.pos() > 0) out.write("next\n");
            out.write(QStringLiteral("url = \"%1\"\ndata-binary = \"@%2\"\noutput = \"/dev/null\"\nwrite-out = \"%{http_code}\\n\"\n")
                          .arg(target, body)
                          .toUtf8());
        };
        for (std::size_t i = 0; i < shape.uploads.size(); ++i)
            request(url(ApiRoute::upload, uploadQuery(answer, QString::number(i))),
                    writeSource(QStringLiteral("s%1-%2").arg(s).arg(i), QByteArray(shape.uploads[i].sent, 'x')));
        // The next offer goes into the same run as the last request, so it follows the last answer
        // without delay.
        request(url(ApiRoute::prepareUpload), offerFile({fileDto(QStringLiteral("n"), QStringLiteral("next.bin"), 1)}));
        out.close();
        const test::ProcessResult sent = runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-K"), config}, 60000);
        QList<QByteArray> codes = sent.out.split('\n');
        // One status for each upload, one for the offer, and the empty piece after the last line
        // break: five pieces for three files.
        ASSERT_EQ(codes.size(), static_cast<qsizetype>(shape.uploads.size() + 2)) << sent.err.toStdString();
        for (std::size_t i = 0; i < shape.uploads.size(); ++i)
            EXPECT_EQ(codes[static_cast<qsizetype>(i)], shape.uploads[i].offered == shape.uploads[i].sent ? "200" : "500") << i;
        EXPECT_EQ(codes[static_cast<qsizetype>(shape.uploads.size())], "200") << "the next offer";

        QObject::disconnect(watcher);
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(ended->status, shape.ends);
        EXPECT_EQ(ended->files.doneCount(), shape.uploads.size());
        ASSERT_TRUE(session().has_value());
        // The session now open is that of the next offer, already accepted and waiting for its
        // file.
        EXPECT_NE(session()->sessionId, answer.sessionId);
        EXPECT_EQ(session()->status, SessionStatus::sending);
        // Files with a body of the wrong length leave no row.
        for (const Upload& upload : shape.uploads) rows += upload.offered == upload.sent ? 1 : 0;
        EXPECT_EQ(historyRows().size(), rows);
        // The next offer's file is never sent, so its session has to be closed before the next
        // shape can make an offer.
        server_->closeSession();
    }
}

// The last file's answer waits for its history row. The session stopping meanwhile, by the sender
// or the receiver, answers it at once as the saved file it is.
TEST_F(ReceiveServerTest, ALastAnswerWaitingForItsRowIsGivenWhenTheSessionStops) {
    start();
    settings_.quickSave = true;
    historyRows();  // the table exists before another connection holds the database
    for (const bool senderCancels : {true, false}) {
        SCOPED_TRACE(senderCancels ? "the sender cancels" : "the receiver closes");
        const QString name = QStringLiteral("held-%1.bin").arg(senderCancels);
        const Reply offered = curl(postFile(ApiRoute::prepareUpload, offerFile({fileDto(QStringLiteral("f"), name, 5)})));
        ASSERT_EQ(offered.status, 200) << offered.body.toStdString();
        const auto answer = PrepareUploadResponseDto::fromJson(parseJsonObject(offered.body).value()).value();
        // A second program takes the database for itself, so the server's insert for the last file
        // has to wait. The session can then be stopped in exactly the time between the saved file
        // and its row.
        QProcess holder;
        holder.start(QStringLiteral("sqlite3"), {root_.filePath(QStringLiteral("kvo.db"))});
        // The writer may still be saving the previous round's row: wait for it rather than carry on
        // without the lock, and stop at once should the lock never come.
        holder.write(".bail on\n.timeout 10000\nBEGIN EXCLUSIVE;\nSELECT 'held';\n");
        // The word is printed only after the lock is held, so seeing it means that the server's
        // writer is now shut out.
        ASSERT_TRUE(processEventsUntil([&] { return holder.readAllStandardOutput().contains("held"); }, 12000));

        auto upload = curlLater({QStringLiteral("--data-binary"), u'@' + writeSource(name, "hello"),
                                 url(ApiRoute::upload, uploadQuery(answer, QStringLiteral("f")))});
        // The file is in place and shown as finished, while its row is still waiting for the
        // database.
        ASSERT_TRUE(processEventsUntil([&] {
            return session() && session()->file(QStringLiteral("f"))->status == FileStatus::finished;
        }));
        // Turns the loop for 300 ms so that an answer given too early has time to arrive. Curl
        // must still be running after it.
        processEventsUntil([] { return false; }, 300);
        EXPECT_EQ(upload->state(), QProcess::Running) << "answered before its row was written";
        if (senderCancels) EXPECT_EQ(curl(post(ApiRoute::cancel, QStringLiteral("sessionId=") + answer.sessionId)).status, 200);
        else server_->closeSession();
        // Well within the database's wait for the holder.
        EXPECT_TRUE(processEventsUntil([&] { return upload->state() == QProcess::NotRunning; }, 2500));
        const Reply reply = parse(upload->readAllStandardOutput());
        // The answer is 200 although the row is not written yet, because the file itself has been
        // saved.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "{}");
        // Lets the database go, so that the waiting row can be written and the next round can take
        // its lock.
        holder.write("COMMIT;\n.quit\n");
        holder.closeWriteChannel();
        ASSERT_TRUE(processEventsUntil([&] { return holder.state() == QProcess::NotRunning; }));
        server_->closeSession();
    }
}

TEST_F(ReceiveServerTest, QuickSaveAcceptsAtOnceExceptASingleText) {
    start();
    settings_.quickSave = true;
    const auto accepted = curl(postFile(ApiRoute::prepareUpload, offerFile({fileDto(QStringLiteral("f"), QStringLiteral("f.txt"), 1)})));
    EXPECT_EQ(accepted.status, 200);
    // No question to the user, but the progress page opens as for an offer that was accepted by
    // hand.
    EXPECT_EQ(screens_.receivePages, 0);
    EXPECT_EQ(screens_.progressPages.size(), 1);
    server_->closeSession();

    FileDto text = fileDto(QStringLiteral("t"), QStringLiteral("message.txt"), 5);
    // A single text with a preview is a message to read, so it goes to the receive page even with
    // quickSave on, and the session gives the text as its message.
    text.preview = QStringLiteral("hello");
    auto pending = curlLater(postFile(ApiRoute::prepareUpload, offerFile({text})));
    ASSERT_TRUE(processEventsUntil([&] { return screens_.receivePages == 1; }));
    EXPECT_EQ(session()->message(), QStringLiteral("hello"));
    server_->acceptFileRequest({});
    EXPECT_EQ(finish(*pending).status, 204);
}

TEST_F(ReceiveServerTest, AnOfferWithAHundredThousandFiles) {
    start();
    settings_.quickSave = true;
    // A sender whose info holds no did, and 100,000 files that differ only in their id.
    QByteArray offer = R"({"info":{"alias":"Sender","version":"2.0","deviceModel":null,"deviceType":"desktop","fingerprint":"PEERFP","port":53317,"protocol":"http","download":false},"files":{)";
    for (int i = 0; i < 100000; ++i) {
        const QByteArray id = QByteArray::number(i);
        offer += (i ? ",\"" : "\"") + id + R"(":{"id":")" + id + R"(","fileName":"f.bin","size":1,"fileType":"application/octet-stream"})";
    }
    offer += "}}";
    const auto result = runProcess(QStringLiteral("curl"),
                                   curlArgs(postFile(ApiRoute::prepareUpload, writeSource(QStringLiteral("offer.json"), offer)),
                                            QStringLiteral("127.0.0.1")),
                                   300000);  // some 20 s alone under the sanitizers; far more when loaded
    const Reply reply = parse(result.out);
    ASSERT_EQ(reply.status, 200);
    // One token per file: the answer maps 100,000 ids.
    EXPECT_EQ(reply.body.count("\":\""), 100000 + 1);  // and the session id
}

// Any host may post offers of tens of MiB, each costing several times that once decoded: one is
// read at a time, and the others are refused busy before their bodies, which they never send.
TEST_F(ReceiveServerTest, OneOfferIsReadAtATimeAndTheOthersAreRefusedBeforeTheirBodies) {
    start();
    settings_.quickSave = true;
    const QByteArray offer = offerBody(20000);
    const QString path = apiRouteV2(ApiRoute::prepareUpload);
    std::vector<std::unique_ptr<RawRequest>> offers;
    // Only the headers go out. Each announces the full body, and none has sent a byte of it.
    for (int i = 0; i < 4; ++i) offers.push_back(std::make_unique<RawRequest>(port_, path, offer.size()));
    const auto answeredCount = [&] {
        return std::count_if(offers.begin(), offers.end(), [](const auto& request) { return request->answered(); });
    };
    // Three answers without any body sent: the refusal comes from the header alone, and the fourth
    // request is the one being read.
    ASSERT_TRUE(processEventsUntil([&] { return answeredCount() == 3; }, 10000)) << answeredCount() << " answered";
    // Which of the four was let in depends on timing, so it is found by its missing answer.
    const auto reading = std::find_if(offers.begin(), offers.end(), [](const auto& request) { return !request->answered(); });
    ASSERT_NE(reading, offers.end());
    for (const auto& request : offers) {
        if (request == *reading) continue;
        EXPECT_TRUE(request->received().startsWith("HTTP/1.1 409")) << request->received().toStdString();
        EXPECT_TRUE(request->received().endsWith(R"({"message":"Blocked by another session"})")) << request->received().toStdString();
    }
    (*reading)->send(offer);
    ASSERT_TRUE(processEventsUntil([&] { return (*reading)->answered(); }, 120000));
    EXPECT_TRUE((*reading)->received().startsWith("HTTP/1.1 200")) << (*reading)->received().left(200).toStdString();
    server_->closeSession();

    // A sender that leaves mid-body, or right after its header, frees the server for the next.
    const QString file = writeSource(QStringLiteral("offer.json"), offer);
    // The server may notice a departure a little later, so 409 is tried again for up to 20
    // seconds. Any other status ends the wait and is returned.
    const auto takenOnceFree = [&] {
        Reply reply;
        processEventsUntil([&] {
            reply = curl(postFile(ApiRoute::prepareUpload, file));
            return reply.status != 409;
        }, 20000);
        return reply;
    };
    // Half of the body first, then none of it. Both leave the server with an offer that will never
    // be complete.
    for (const qsizetype sent : {offer.size() / 2, qsizetype(0)}) {
        SCOPED_TRACE(sent);
        RawRequest leaving(port_, path, offer.size());
        leaving.send(offer.left(sent));
        // Makes sure that the bytes are really out, as aborting the connection would throw away
        // what is still queued.
        processEventsUntil([&] { return leaving.sentAll(); });
        leaving.leave();
        EXPECT_EQ(takenOnceFree().status, 200);
        server_->closeSession();
    }
}

// Offers are decoded on a thread of their own: one does not wait for the listings and answers of
// the shared decode threads, nor do those wait for it.
TEST_F(ReceiveServerTest, AnOfferAndTheSharedDecodesNeverWaitForEachOther) {
    start();
    settings_.quickSave = true;
    const QString file = writeSource(QStringLiteral("offer.json"), offerBody(3));
    {
        // Occupies the shared decode threads until the end of this block, so an offer that needed
        // one of them would run into curl's limit of 10 seconds.
        test::HeldDecodePool listings;
        ASSERT_TRUE(listings.holding());
        const Reply reply = curl(QStringList{QStringLiteral("--max-time"), QStringLiteral("10")} +
                                 postFile(ApiRoute::prepareUpload, file));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    }
    server_->closeSession();

    // Now the other way round: the offers' own decode thread is held, and the shared ones are
    // free.
    test::HeldDecodePool offerDecoder(offerDecodePool());
    ASSERT_TRUE(offerDecoder.holding());
    const QByteArray offer = offerBody(3);
    const QString path = apiRouteV2(ApiRoute::prepareUpload);
    // Two requests, because the refusal of one is the sign that the other has been let in and
    // waits for its body. Sending to a request before that could reach the one about to be
    // refused.
    RawRequest first(port_, path, offer.size());
    RawRequest second(port_, path, offer.size());
    ASSERT_TRUE(processEventsUntil([&] { return first.answered() || second.answered(); }));
    RawRequest& reading = first.answered() ? second : first;
    reading.send(offer);
    ASSERT_TRUE(processEventsUntil([&] { return reading.sentAll(); }));
    QObject receiver;
    bool listed = false;
    // A small piece of work for the shared threads. It has to come back while the offer is still
    // stuck.
    decodeOffThread<int>(&receiver, [] { return 1; }, [&](int) { listed = true; });
    EXPECT_TRUE(processEventsUntil([&] { return listed; }, 10000)) << "a listing waited for the offer";
    // The offer has been sent in full but is not answered, which shows that it really was held
    // during the check above.
    EXPECT_FALSE(reading.answered());
    // Without this the offer would stay undecoded and the next wait would run out.
    offerDecoder.release();
    ASSERT_TRUE(processEventsUntil([&] { return reading.answered(); }));
    EXPECT_TRUE(reading.received().startsWith("HTTP/1.1 200")) << reading.received().toStdString();
}

TEST_F(ReceiveServerTest, ALargeOfferWaitsForTheUserWithEveryFileAsOffered) {
    start();
    // Names, sizes, kinds and times vary, so that a file's fields cannot end up under another id.
    std::vector<FileDto> files;
    // The kind changes with i modulo 3, the size is 1000 + i, and only odd files have a time: file
    // 1 is clip 1.mp4 with 1001 bytes and a time, file 2 is notes/2.txt with 1002 bytes and none.
    for (int i = 0; i < 20000; ++i) {
        const QString name = i % 3 == 0 ? QStringLiteral("IMG_%1.jpg").arg(i) : i % 3 == 1 ? QStringLiteral("clip %1.mp4").arg(i) : QStringLiteral("notes/%1.txt").arg(i);
        files.push_back(fileDto(QStringLiteral("id%1").arg(i), name, 1000 + i, i % 2 ? std::optional<qint64>(1700000000000 + i) : std::nullopt));
    }
    const PrepareUploadResponseDto answer = [&] {
        auto pending = curlLater(postFile(ApiRoute::prepareUpload, offerFile(files)));
        EXPECT_TRUE(processEventsUntil([&] { return screens_.receivePages == 1; }, 60000));
        // A function of its own without a result, since ASSERT can only leave a function that
        // returns nothing, and the one around it returns the answer.
        [&] {
            ASSERT_TRUE(session().has_value());
            const ReceivingFiles& held = session()->files;
            ASSERT_EQ(held.size(), files.size());
            EXPECT_EQ(held.queuedCount(), files.size());
            EXPECT_EQ(held.doneCount(), 0u);
            for (std::size_t i = 0; i < files.size(); ++i) {
                // Files are checked by position and again by id below: the order must be that of
                // the offer, and the lookup must lead to the same file.
                ASSERT_EQ(held[i].first, files[i].id) << i;
                EXPECT_EQ(held[i].second.file, files[i]) << i;
                EXPECT_EQ(held[i].second.status, FileStatus::queue) << i;
                // No token exists before the user has accepted.
                EXPECT_FALSE(held[i].second.token.has_value()) << i;
                ASSERT_NE(session()->file(files[i].id), nullptr) << i;
                EXPECT_EQ(session()->file(files[i].id)->file.size, files[i].size) << i;
            }
        }();
        // The user takes every other file, one of them renamed.
        FileSelection chosen;
        // Takes the even indices, 10,000 of the 20,000 files. The last one chosen is index 19998,
        // which is the file renamed below.
        for (std::size_t i = 0; i < files.size(); i += 2) chosen.emplace_back(files[i].id, files[i].fileName);
        chosen.back().second = QStringLiteral("renamed.jpg");
        server_->acceptFileRequest(chosen);
        const Reply reply = finish(*pending);
        EXPECT_EQ(reply.status, 200) << reply.body.left(200).toStdString();
        return PrepareUploadResponseDto::fromJson(parseJsonObject(reply.body).value()).value();
    }();
    ASSERT_EQ(answer.files.size(), files.size() / 2);
    // The answer keeps the order of the offer and holds only chosen files, so its entry i belongs
    // to file 2 * i.
    for (std::size_t i = 0; i < answer.files.size(); ++i) EXPECT_EQ(answer.files[i].first, files[2 * i].id) << i;
    ASSERT_TRUE(session().has_value());
    EXPECT_EQ(session()->file(files[1].id)->status, FileStatus::skipped);
    EXPECT_EQ(session()->file(files[files.size() - 2].id)->desiredName, QStringLiteral("renamed.jpg"));
    // Files that were skipped no longer count as queued.
    EXPECT_EQ(session()->files.queuedCount(), files.size() / 2);
}

TEST_F(ReceiveServerTest, StopCutsARunningUpload) {
    start();
    const auto answer = offerAndAccept({fileDto(QStringLiteral("f"), QStringLiteral("f.bin"), 100000)});
    // Sends five bytes of 100,000 and then holds the connection open, so only the server can end
    // this upload.
    auto slow = rawUpload(uploadQuery(answer, QStringLiteral("f")), 100000, QStringLiteral("begin"), false);
    // The bytes go to a hidden file; the offered name is never there half-written.
    const auto partial = [&] { return QDir(dest()).entryList({QStringLiteral(".quillmoss-*.part")}, QDir::Files | QDir::Hidden); };
    ASSERT_TRUE(processEventsUntil([&] { return partial().size() == 1; }));
    EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/f.bin")));
    server_->stopServer();
    EXPECT_FALSE(server_->state().has_value());
    // The partial file may be removed shortly after the stop returns, so this waits for it instead
    // of checking once.
    EXPECT_TRUE(processEventsUntil([&] { return partial().isEmpty(); }));
    EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/f.bin")));
    slow->kill();
    slow->waitForFinished();
}

// Cancelling or closing on the receiving side cuts what is still arriving (the peer sees its
// connection closed at once) and removes it; a file that arrived whole stays.
TEST_F(ReceiveServerTest, TheReceiverEndingTheSessionCutsUploadsInFlight) {
    // Both ways must cut the uploads in the same manner. They differ in what the sender hears,
    // which the check on the notices covers.
    const std::pair<const char*, std::function<void(ServerNotifier&)>> endings[] = {
        {"cancel", [](ServerNotifier& server) { server.cancelSession(); }},
        {"close", [](ServerNotifier& server) { server.closeSession(); }},
    };
    start();
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        // A fresh destination in each round, as both rounds use the same names and the first
        // leaves done.txt behind.
        QDir(dest()).removeRecursively();
        QDir().mkpath(dest());
        // The second file is announced with 64 MiB, far more than the sender below will send, so
        // it is certainly unfinished when the session ends.
        const auto answer = offerAndAccept({fileDto(QStringLiteral("done"), QStringLiteral("done.txt"), 5),
                                            fileDto(QStringLiteral("big"), QStringLiteral("big.bin"), 64 << 20)});
        const Reply done = curl(postFile(ApiRoute::upload, writeSource(QStringLiteral("done.txt"), "hello"),
                                         uploadQuery(answer, QStringLiteral("done"))));
        ASSERT_EQ(done.status, 200) << done.body.toStdString();
        // A sender that has sent a part and waits for the rest to be taken; it ends when the
        // receiver closes the connection.
        QProcess streaming;
        // After its 1,000,000 bytes the shell reads from the connection until it is closed. The
        // end of this process is therefore the proof that the server closed it.
        streaming.start(QStringLiteral("bash"), {QStringLiteral("-c"),
            QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'POST %2?%3 HTTP/1.1\r\nHost: x\r\nContent-Length: %4\r\n\r\n' >&3; "
                           "head -c 1000000 /dev/zero >&3; cat <&3 >/dev/null")
                .arg(port_).arg(apiRouteV2(ApiRoute::upload), uploadQuery(answer, QStringLiteral("big"))).arg(64 << 20)});
        const auto partial = [&] { return QDir(dest()).entryList({QStringLiteral(".quillmoss-*.part")}, QDir::Files | QDir::Hidden); };
        ASSERT_TRUE(processEventsUntil([&] {
            const QStringList arriving = partial();
            return arriving.size() == 1 && QFileInfo(dest() + u'/' + arriving[0]).size() > 0;
        }));
        // Notices of the round before are still in the list, so the check is on the difference:
        // one for a cancel, none for a close.
        const qsizetype noticesBefore = cancelNotices_.size();
        end(*server_);
        EXPECT_TRUE(processEventsUntil([&] { return streaming.state() == QProcess::NotRunning; }, 30000))
            << "the upload's connection stayed open";
        EXPECT_TRUE(processEventsUntil([&] { return partial().isEmpty(); }));
        EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/big.bin")));
        EXPECT_TRUE(QFile::exists(dest() + QStringLiteral("/done.txt")));
        EXPECT_EQ(cancelNotices_.size() - noticesBefore, std::string(name) == "cancel" ? 1 : 0);
        streaming.kill();
        streaming.waitForFinished();
    }
}

// An accepted session whose sender moves no byte for the idle limit ends as failed: the sender is
// told, the screen says so, what arrived of an unfinished file goes, and the next sender is taken.
// A sender that keeps moving bytes is never ended, however long its session lasts.
TEST_F(ReceiveServerTest, ASenderThatMovesNoByteForTheIdleLimitFreesTheServerForTheNext) {
    // Out of tests, one silent sender holds every other one out for half a minute at most.
    EXPECT_LE(ReceiveServices{}.senderIdleLimit, std::chrono::seconds(30));
    constexpr std::chrono::milliseconds kLimit{1500};
    // A short limit for the test. The server is built again so that it starts out with this value.
    services_.senderIdleLimit = kLimit;
    newServer();
    start();
    settings_.quickSave = true;
    // Uses quickSave to have the offer answered at once, from a source address of the caller's
    // choice. An answer that cannot be read gives an empty one, so the test fails at its checks
    // instead of breaking off here.
    const auto acceptedAtOnce = [&](const std::vector<FileDto>& files, const QString& source) {
        const Reply reply = curl(postFile(ApiRoute::prepareUpload, offerFile(files)), source);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        const Result<OrderedJson> json = parseJsonObject(reply.body);
        const Result<PrepareUploadResponseDto> answer = json ? PrepareUploadResponseDto::fromJson(*json)
                                                             : Result<PrepareUploadResponseDto>(json.error());
        return answer ? *answer : PrepareUploadResponseDto{};
    };
    // Both must hold: the session is gone, and the screen was told that this very session ended
    // for an idle sender.
    const auto endedIdle = [&](const QString& sessionId) {
        return processEventsUntil([&] { return !session() && screens_.idleSessions.contains(sessionId); }, 30000);
    };

    // Files that never come: everyone else is blocked, until the limit.
    std::optional<Error> neverCame;
    // The file's error can be seen only while the ended session is still there, so it is copied as
    // it passes.
    const QMetaObject::Connection watcher = server_->watch(&progress_, [&](const std::optional<ServerState>& state) {
        if (state && state->session && state->session->status == SessionStatus::finishedWithErrors)
            if (const ReceivingFile* file = state->session->file(QStringLiteral("f1"))) neverCame = file->error;
    });
    const auto silent = acceptedAtOnce({fileDto(QStringLiteral("f1"), QStringLiteral("never.bin"), 10)}, QStringLiteral("127.0.0.2"));
    // The same offer is sent twice by the third address: refused while the silent sender holds the
    // server, and accepted after the limit.
    const QString other = offerFile({fileDto(QStringLiteral("g1"), QStringLiteral("next.bin"), 3)});
    EXPECT_EQ(curl(postFile(ApiRoute::prepareUpload, other), QStringLiteral("127.0.0.3")).status, 409);
    ASSERT_TRUE(endedIdle(silent.sessionId));
    QObject::disconnect(watcher);
    // Told once, and at the silent sender's address, not at that of the sender that was waiting.
    EXPECT_EQ(cancelNotices_, QStringList{QStringLiteral("127.0.0.2")});
    EXPECT_TRUE(logged(QStringLiteral("The sender sent nothing for")));
    // Its file failed as a time-out, which is how its screen tells why.
    ASSERT_TRUE(neverCame.has_value());
    // A kind of its own, and not a general failure.
    EXPECT_EQ(neverCame->kind, ErrorKind::timeout);
    const Reply next = curl(postFile(ApiRoute::prepareUpload, other), QStringLiteral("127.0.0.3"));
    ASSERT_EQ(next.status, 200) << next.body.toStdString();
    server_->closeSession();

    // A sender that stops halfway through a file: its connection is cut and the part goes.
    const auto stalled = acceptedAtOnce({fileDto(QStringLiteral("big"), QStringLiteral("stalled.bin"), 150000)},
                                        QStringLiteral("127.0.0.1"));
    QProcess sending;
    // Leaves the upload with 100,000 of its 150,000 bytes sent and the shell waiting, which is a
    // stall in the middle of a file.
    heldBackUpload(sending, uploadQuery(stalled, QStringLiteral("big")));
    ASSERT_TRUE(endedIdle(stalled.sessionId));
    // The rest comes too late: the upload was cut with its session, and nothing of it stays.
    sending.write("go\n");
    // No more input follows, so the shell runs to its end.
    sending.closeWriteChannel();
    EXPECT_TRUE(processEventsUntil([&] { return sending.state() == QProcess::NotRunning; }, 30000));
    EXPECT_TRUE(processEventsUntil([&] {
        return QDir(dest()).entryList({QStringLiteral(".quillmoss-*.part")}, QDir::Files | QDir::Hidden).isEmpty();
    }));
    EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/stalled.bin")));
    sending.kill();
    sending.waitForFinished();

    // A slow sender whose upload lasts twice the limit, with short pauses only: it ends as usual.
    // (Its pieces are larger than what the server hands to the disk at once, so each is written.)
    const auto moving = acceptedAtOnce({fileDto(QStringLiteral("slow"), QStringLiteral("slow.bin"), 1200000)},
                                       QStringLiteral("127.0.0.1"));
    QProcess dribbling;
    // Twelve pieces of 100,000 bytes make the announced 1,200,000. The pause is 1500 / 6000 = 0.25
    // seconds, so the upload takes about 3 seconds: twice the limit in all, but with no gap near
    // 1.5 seconds.
    dribbling.start(QStringLiteral("bash"), {QStringLiteral("-c"),
        QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'POST %2?%3 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                       "Content-Length: 1200000\r\n\r\n' >&3; for i in $(seq 12); do head -c 100000 /dev/zero >&3; sleep %4; done; cat <&3")
            .arg(port_).arg(apiRouteV2(ApiRoute::upload), uploadQuery(moving, QStringLiteral("slow")))
            .arg(static_cast<double>(kLimit.count()) / 6000.0)});
    QElapsedTimer lasting;
    lasting.start();
    ASSERT_TRUE(processEventsUntil([&] { return dribbling.state() == QProcess::NotRunning; }, 60000));
    // Makes sure that the upload really outlasted the limit, as otherwise its success would prove
    // nothing.
    EXPECT_GT(lasting.elapsed(), kLimit.count());
    EXPECT_TRUE(dribbling.readAllStandardOutput().startsWith("HTTP/1.1 200"));
    EXPECT_EQ(QFileInfo(dest() + QStringLiteral("/slow.bin")).size(), 1200000);
    EXPECT_FALSE(screens_.idleSessions.contains(moving.sessionId));
    // Two idle ends in the whole test: the sender that never sent and the one that stopped
    // halfway.
    EXPECT_EQ(screens_.idleSessions.size(), 2);
}

// The server goes away while a body streams in and its disk thread reports progress: whatever the
// server and disk threads still hand over must find it gone, not touch freed memory. The body
// comes in paced pieces, so a fast machine cannot take all of it before the server goes.
TEST_F(ReceiveServerTest, DestroyingTheServerMidUploadLeavesNothingBehind) {
    // What the threads are doing when the server goes differs from round to round, so many rounds
    // are needed to meet the rare orders of events.
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        start();
        const QString name = QStringLiteral("f%1.bin").arg(round);
        const auto answer = offerAndAccept({fileDto(QStringLiteral("f"), name, 64 << 20)});
        QProcess streaming;
        // 64 pieces of 1 MiB with 0.05 seconds after each take at least 3.2 seconds, so the body
        // is still coming when the server goes.
        streaming.start(QStringLiteral("bash"), {QStringLiteral("-c"),
            QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'POST %2?%3 HTTP/1.1\r\nHost: x\r\nContent-Length: %4\r\n\r\n' >&3; "
                           "for i in $(seq 64); do head -c 1048576 /dev/zero; sleep 0.05; done >&3")
                .arg(port_).arg(apiRouteV2(ApiRoute::upload), uploadQuery(answer, QStringLiteral("f"))).arg(64 << 20)});
        // Progress above zero shows that bytes are passing from the connection to the disk and
        // being reported, which is the moment this test is after.
        ASSERT_TRUE(processEventsUntil([&] { return progress_.getProgress(answer.sessionId, QStringLiteral("f")) > 0; }));
        server_.reset();
        // Runs whatever is still queued for this thread, now that the server it was meant for no
        // longer exists.
        processEventsUntil([] { return false; }, 20);  // what the other threads handed over meanwhile
        streaming.kill();
        streaming.waitForFinished();
        EXPECT_TRUE(processEventsUntil([&] { return !QFile::exists(dest() + u'/' + name); }));
        // The next round needs a server again; start() gives it a new port.
        newServer();
    }
}

TEST_F(ReceiveServerTest, OwnDevicesAreTrustedOnlyWithTheirRecordedCertificate) {
    // The peer's identity: a certificate whose fingerprint the cloud recorded for its device id.
    const StoredSecurityContext peer = generateSecurityContext().value();
    // Written to files because curl takes the client certificate and its key as paths.
    const QString cert = writeSource(QStringLiteral("peer.crt"), peer.certificate.toUtf8());
    const QString key = writeSource(QStringLiteral("peer.key"), peer.privateKey.toUtf8());
    // The cloud now knows this device id as the user's own, together with the fingerprint of that
    // certificate. Offers below claim the id, and only the proof that comes with them changes.
    cloudDevices_.myDid = QStringLiteral("sp_mine");
    cloudDevices_.recordedFingerprint = peer.certificateHash;
    // The same offer is used for all three tries, so the different outcomes come from the
    // connection alone.
    const auto offer = offerFile({fileDto(QStringLiteral("f"), QStringLiteral("f.txt"), 2)}, QStringLiteral("sp_mine"));

    // Over HTTP the claim alone proves nothing: the user is asked.
    start(false);
    auto asked = curlLater(postFile(ApiRoute::prepareUpload, offer));
    ASSERT_TRUE(processEventsUntil([&] { return screens_.receivePages == 1; }));
    server_->declineFileRequest();
    EXPECT_EQ(finish(*asked).status, 403);
    // Stopped so that start() can bring the server up again with HTTPS; a start on a running
    // server would change nothing.
    server_->stopServer();

    // Over HTTPS without the certificate: asked as well.
    start(true);
    auto anonymous = curlLater(postFile(ApiRoute::prepareUpload, offer));
    ASSERT_TRUE(processEventsUntil([&] { return screens_.receivePages == 2; }));
    server_->declineFileRequest();
    EXPECT_EQ(finish(*anonymous).status, 403);

    // With it: accepted at once, and the file arrives over HTTPS.
    clientCertArgs_ = {QStringLiteral("--cert"), cert, QStringLiteral("--key"), key};
    const Reply accepted = curl(postFile(ApiRoute::prepareUpload, offer));
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    // Still two, from the tries before: the user was not asked this time, although quickSave was
    // not turned on.
    EXPECT_EQ(screens_.receivePages, 2);
    const auto answer = PrepareUploadResponseDto::fromJson(parseJsonObject(accepted.body).value()).value();
    EXPECT_EQ(curl(postFile(ApiRoute::upload, writeSource(QStringLiteral("f"), "hi"), uploadQuery(answer, QStringLiteral("f")))).status, 200);
    QFile saved(dest() + QStringLiteral("/f.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "hi");
}

}  // namespace
}  // namespace qm
