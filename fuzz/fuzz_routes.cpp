// Feeds raw HTTP request bytes through the LAN server's own request handling and every route it
// serves (receive, message, clipboard, connection and web-share routes), over connections held in
// memory instead of sockets. The server's work runs on this thread, between the application's
// events, rather than on a thread of its own: handing every step of a small request to another
// thread and back cost most of the time an input took. Side effects stay in a temporary folder: a
// real database file and a real destination folder; the window, the clipboard and the screens are
// stubs that answer every question at once, so a route that waits by design is always answered.
//
// Input: one byte of choices (below), one byte of read size (0: whole reads, else at most that
// many bytes per read), then the bytes of one or more client connections. "\0NEXT\0" between two
// connections starts the second once the first is closed; "\0ALSO\0" starts it at the same time.
// A connection comes from one peer address, or from a second one when it begins with "\0OTHER\0".
// Before a connection starts, "$SESSION" and "$TOKEN" (the receive session id and the first
// upload token still unused), "$WEBSESSION" (the first browser visit), "$WEBFILE" and "$WEBFILE2"
// (the shared text and the shared file on disk) in its bytes are replaced by their values of that
// moment.
//
// Every connection must be closed by the server in bounded time (all its requests answered, or
// refused), and nothing may appear outside the destination folder.
#include "core/account/user_provider.h"
#include "core/db/app_database.h"
#include "core/db/device_setting_dao.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/logger.h"
#include "core/lan/cloud_devices_notifier.h"
#include "core/lan/cloud_record_stores.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/message_routes.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/receive_screens.h"
#include "core/lan/server_notifier.h"
#include "core/net/http_server_memory_stream.h"
#include "core/settings/file_secret_store.h"
#include "core/settings/persistence_service.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qm {
namespace {

// The choice byte.
enum Choice : std::uint8_t {
    kAnswerMask = 0x03,        // the receiving user: 0 accepts all, 1 the first file, 2 none, 3 declines
    kWebAccept = 0x04,         // the user lets browser visits in
    kClipboardAllow = 0x08,    // the user allows clipboard pairing
    kQuickSave = 0x10,
    kWebShareOn = 0x20,
    kSignedIn = 0x40,
    kClipboardSyncOn = 0x80,
};

const QByteArray kNext("\0NEXT\0", 6);
const QByteArray kAlso("\0ALSO\0", 6);
const QByteArray kFromOther("\0OTHER\0", 7);
const QString kPeer = QStringLiteral("192.168.7.20");
const QString kOtherPeer = QStringLiteral("192.168.7.21");
constexpr int kAnswerTimeMs = 4000;  // far beyond what any input needs; the fuzzer's time-out is 5 s

[[noreturn]] void violated(const char* what, const QByteArray& detail) {
    std::fprintf(stderr, "property violated: %s: %s\n", what, detail.constData());
    std::abort();
}

// How many entries the folder at `path` holds; none when it cannot be read. Read directly: the
// listing runs twice per input, and Qt's directory listing cost a tenth of all the time.
std::optional<std::size_t> entryCount(const QByteArray& path) {
    DIR* const folder = ::opendir(path.constData());
    if (!folder) return std::nullopt;
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") ++count;
    }
    ::closedir(folder);
    return count;
}

// What lives for the whole run: the folders, the database and the preference store.
struct Sandbox {
    QTemporaryDir root;
    QString destination;
    QString sharedFile;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<PersistenceService> persistence;

    Sandbox() {
        if (!root.isValid()) violated("no temporary folder", root.errorString().toUtf8());
        const QByteArray home = root.path().toUtf8();
        qputenv("HOME", home);
        qputenv("XDG_DATA_HOME", home + "/data");
        qputenv("XDG_CONFIG_HOME", home + "/config");
        qputenv("XDG_CACHE_HOME", home + "/cache");
        destination = root.filePath(QStringLiteral("box/destination"));
        sharedFile = root.filePath(QStringLiteral("shared.bin"));
        QFile shared(sharedFile);
        if (!shared.open(QIODevice::WriteOnly) || shared.write(QByteArray(3000, 's')) != 3000)
            violated("cannot write the shared file", sharedFile.toUtf8());
        const QString databaseFolder = root.filePath(QStringLiteral("db"));
        QDir().mkpath(databaseFolder);
        database = std::make_unique<AppDatabase>(AppDatabase::Options{databaseFolder});
        PersistenceSetup setup;
        const QString secrets = root.filePath(QStringLiteral("secrets.json"));
        setup.openSecretStore = [secrets](const SecretStoreOpened& opened) {
            auto store = FileSecretStore::open(secrets);
            if (!store) return opened(store.error());
            opened(std::unique_ptr<SecretStore>(std::move(store).value()));
        };
        auto opened = PersistenceService::initialize(setup);
        if (!opened) violated("no preference store", opened.error().message.toUtf8());
        persistence = std::move(opened).value();
    }

    // The destination starts empty; everything the previous input wrote goes. Most inputs write
    // nothing, and looking costs far less than removing and making the folder anew.
    void reset() const {
        if (entryCount(QFile::encodeName(destination)) == std::size_t(0)) return;
        QDir(destination).removeRecursively();
        QDir().mkpath(destination);
    }
    bool somethingEscaped() const {
        return entryCount(QFile::encodeName(root.filePath(QStringLiteral("box")))) != std::size_t(1);
    }
};

struct StubUser : UserProvider {
    bool isLogined() const override { return signedIn; }
    qint64 getUserId() const override { return 42; }
    bool signedIn = false;
};

// "sp_mine" claims to be one of the user's own devices; no certificate ever proves it here.
struct StubCloudDevices : CloudDevicesNotifier {
    Result<bool> isMyDevice(const Device& device) const override { return device.did == QStringLiteral("sp_mine"); }
    std::optional<QString> provenFingerprint(const QString&) const override { return std::nullopt; }
};

struct StubCloudStore : ImFileMsgProvider, ImMsgProvider {
    Future<Status> saveParcelnetFileMsg(const MsgFileData&) override { return ready(Status()); }
    Future<Status> saveMsg(qint64, const CloudMsgData&, bool, int) override { return ready(Status()); }
};

struct StubWindow : WindowControl {
    bool isMinimized() const override { return false; }
    bool isVisible() const override { return true; }
    bool isFocused() const override { return false; }
    Status showFromTray() override { return {}; }
};

// The receive screen: answers the waiting offer right after it is shown, as the input chose.
struct StubScreens : ReceiveScreens {
    ServerNotifier* server = nullptr;
    std::uint8_t answer = 0;

    void openReceivePage() override {
        QTimer::singleShot(0, server, [server = server, answer = answer] {
            const auto& state = server->state();
            if (!state || !state->session) return;
            FileSelection chosen;
            for (const auto& [id, file] : state->session->files) {
                if (answer == 0 || (answer == 1 && chosen.empty())) chosen.emplace_back(id, file.file.fileName);
            }
            if (answer == 3) server->declineFileRequest();
            else server->acceptFileRequest(chosen);
        });
    }
    void openProgressPage(const QString&) override {}
    void popTop() override {}
};

// The server with every route installed, over the run's database and folders. Like the
// application it runs for the whole run, so no thread still at work on an earlier input (a file
// writer, the database) ever finds its receiver gone. Between two inputs only what a request can
// change is put back: the receive session, the web share and the devices seen. (Starting a server
// and its thread for each input took most of the time each input cost.)
class Routes {
public:
    explicit Routes(Sandbox& sandbox) : sandbox_(sandbox) {
        settings_.showToken = QStringLiteral("show-secret");
        settings_.destination = sandbox.destination;
        settings_.saveToHistory = true;

        nearby_ = std::make_unique<NearbyDevicesNotifier>(*sandbox.persistence);
        history_ = std::make_unique<ReceiveHistoryNotifier>([] { return true; }, MessageEntityDao(*sandbox.database));
        // A received file's answer waits for its history row, which waits for company to be written
        // with: here every upload would spend most of its time waiting for none.
        history_->setRowGathering(std::chrono::milliseconds(0));
        messageRoutes_ = std::make_unique<MessageRoutes>(messageServices());

        ReceiveServices services;
        services.settings = [this] { return settings_; };
        services.deviceInfo = [] {
            return DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("host")};
        };
        services.localIps = [] { return QStringList{QStringLiteral("192.168.7.1")}; };
        services.securityContext = [] { return StoredSecurityContext{{}, {}, {}, QStringLiteral("OWNFINGERPRINT")}; };
        services.randomAlias = [] { return QStringLiteral("Clever Mango"); };
        services.discoveryLog = [](const QString&) {};
        services.notifySenderCancel = [](const Device&, const QString&) {};
        services.cancelSendSessionByReceiver = [](const QString&, const QString&) { return false; };
        services.progress = &progress_;
        services.receiveHistory = history_.get();
        services.nearbyDevices = nearby_.get();
        services.messageRoutes = messageRoutes_.get();
        services.screens = &screens_;
        services.window = &window_;
        services.user = &user_;
        services.cloudDevices = &cloudDevices_;
        services.fileMessages = &cloudStore_;
        services.messages = &cloudStore_;
        server_ = std::make_unique<ServerNotifier>(std::move(services));
        screens_.server = server_.get();
        // Work handed to the server ends the wait for events, so that it runs: work from other
        // threads (decoders, the file writer), and work from an event handler of this thread, after
        // which an event dispatcher may go on waiting within the same call.
        server_->serveInMemoryOnly([dispatcher = QAbstractEventDispatcher::instance()] { dispatcher->wakeUp(); });
        const auto started = server_->startServer(QStringLiteral("Receiver"), ServerNotifier::kDefaultPort, false);
        if (!started || !server_->state()) violated("the server did not start", started ? QByteArray() : started.error().message.toUtf8());
        // The web-share screen: decides every new visit right after it appears.
        server_->watch(server_.get(), [this](const std::optional<ServerState>& state) {
            if (!state || !state->webSendState) return;
            for (const auto& [id, visit] : state->webSendState->sessions) {
                if (!visit.responseHandler) continue;
                QTimer::singleShot(0, server_.get(), [this, id = id, letIn = bool(choices_ & kWebAccept)] {
                    if (letIn) server_->acceptWebSendRequest(id);
                    else server_->declineWebSendRequest(id);
                });
            }
        });
    }

    // The server as a fresh one would be for the next input, answering as its choices say.
    void prepare(std::uint8_t choices) {
        http().runReadyWork();  // what the input before left to do
        choices_ = choices;
        settings_.quickSave = choices & kQuickSave;
        user_.signedIn = choices & kSignedIn;
        screens_.answer = choices & kAnswerMask;
        nearby_->clearFoundDevices();
        if (!server_->state()) violated("the server stopped", QByteArray());
        server_->closeSession();  // in case late work of the input before has opened one since
        // No web share unless this input has one; sharing anew drops the visits of the input before.
        server_->serverUtils().setState([](std::optional<ServerState> state) {
            if (state) state->webSendState.reset();
            return state;
        });
        if (choices & kWebShareOn) {
            CrossFile text;
            text.name = QStringLiteral("note.txt");
            text.fileType = FileType::text;
            text.bytes = QByteArray("shared words");
            text.size = text.bytes->size();
            CrossFile file;
            file.name = QStringLiteral("folder/shared file.bin");
            file.path = sandbox_.sharedFile;
            file.size = 3000;
            server_->initializeWebSend({text, file});
        }
    }

    // Ends the receive session the input opened (as the receive screen's close does: a waiting
    // offer is answered, uploads still arriving are cut) and lets the work it started come to rest.
    void settle() {
        server_->closeSession();
        http().runReadyWork();
        sandbox_.database->drain(std::chrono::seconds(2));
        QCoreApplication::processEvents();
        http().runReadyWork();
    }

    HttpServer& http() const { return *server_->state()->httpServer; }

    // Starts a connection with the placeholders of `bytes` filled in.
    std::shared_ptr<const HttpMemoryConnection> connect(QByteArray bytes, const QString& peer, std::size_t readSize) {
        bytes.replace("$SESSION", sessionId().toUtf8());
        bytes.replace("$TOKEN", unusedToken().toUtf8());
        bytes.replace("$WEBSESSION", webSessionId().toUtf8());
        bytes.replace("$WEBFILE2", sharedFileId(1).toUtf8());
        bytes.replace("$WEBFILE", sharedFileId(0).toUtf8());
        return connectInMemory(http(), bytes, peer, readSize);
    }

private:
    MessageRouteServices messageServices() {
        MessageRouteServices services;
        services.copyToClipboard = [](const QString&, bool) { return ready(true); };
        services.handleReceiveClipboardMessage = [](const DirectMessageEntry&) { return ready(Status()); };
        services.addDirectMessage = [](const DirectMessageEntry&) { return ready(Status()); };
        services.isDeviceDidClipboardEnabled = [](const std::optional<QString>& did) {
            return ready(did == QStringLiteral("sp_paired"));
        };
        // The paired peer is known at the address of the input's first connections; any other
        // sender as the input registered it.
        services.nearbyDevice = [this](const QString& did) -> std::optional<Device> {
            if (did != QStringLiteral("sp_paired")) return nearby_->getByDid(did);
            Device paired;
            paired.did = did;
            paired.ip = kPeer;
            return paired;
        };
        services.serverHttps = [] { return false; };
        services.enableDeviceSyncClipboard = [this](const QString& did, bool allowed) {
            auto [future, promise] = Future<Status>::make();
            DeviceSettingDao(*sandbox_.database).enableDeviceClipboard(did, allowed).then(messageRoutes_.get(), [promise](const Result<qint64>& stored) {
                promise.set(stored ? Status() : Status(stored.error()));
            });
            return future;
        };
        services.autoSyncClipboard = [this] { return bool(choices_ & kClipboardSyncOn); };
        services.registerDevice = [this](const Device& device) { return nearby_->registerDevice(device); };
        services.ownDevice = [] {
            Device own;
            own.did = QStringLiteral("sp_self");
            own.ip = QStringLiteral("192.168.7.1");
            own.version = QStringLiteral("2.0");
            own.port = ServerNotifier::kDefaultPort;
            own.fingerprint = QStringLiteral("OWNFINGERPRINT");
            own.alias = QStringLiteral("Receiver");
            return own;
        };
        // The permission dialog: answered as the input chose, after the current work.
        services.askPermission = [this](const QString&, const QString&) {
            auto [future, promise] = Future<bool>::make();
            QTimer::singleShot(0, messageRoutes_.get(), [promise, allow = bool(choices_ & kClipboardAllow)]() mutable { promise.set(allow); });
            return future;
        };
        services.user = &user_;
        services.messages = &cloudStore_;
        return services;
    }

    QString sessionId() const {
        const auto& state = server_->state();
        return state && state->session ? state->session->sessionId : QStringLiteral("none");
    }
    QString unusedToken() const {
        const auto& state = server_->state();
        if (state && state->session) {
            for (const auto& [id, file] : state->session->files)
                if (file.token) return *file.token;
        }
        return QStringLiteral("none");
    }
    QString webSessionId() const {
        const auto& state = server_->state();
        if (!state || !state->webSendState || state->webSendState->sessions.empty()) return QStringLiteral("none");
        return state->webSendState->sessions.front().first;
    }
    QString sharedFileId(std::size_t index) const {
        const auto& state = server_->state();
        if (!state || !state->webSendState || state->webSendState->files.size() <= index) return QStringLiteral("none");
        return state->webSendState->files[index].first;
    }

    Sandbox& sandbox_;
    std::uint8_t choices_ = 0;
    SettingsState settings_;
    StubUser user_;
    StubCloudDevices cloudDevices_;
    StubCloudStore cloudStore_;
    StubWindow window_;
    StubScreens screens_;
    ProgressNotifier progress_;
    std::unique_ptr<NearbyDevicesNotifier> nearby_;
    std::unique_ptr<ReceiveHistoryNotifier> history_;
    std::unique_ptr<MessageRoutes> messageRoutes_;
    std::unique_ptr<ServerNotifier> server_;
};

// The connections of an input, in groups that start together.
std::vector<std::vector<QByteArray>> splitConnections(const QByteArray& bytes) {
    std::vector<std::vector<QByteArray>> groups(1);
    qsizetype from = 0;
    while (true) {
        const qsizetype next = bytes.indexOf(kNext, from);
        const qsizetype also = bytes.indexOf(kAlso, from);
        const qsizetype cut = next < 0 ? also : (also < 0 ? next : std::min(next, also));
        groups.back().push_back(bytes.mid(from, cut < 0 ? -1 : cut - from));
        if (cut < 0) return groups;
        if (cut == next) groups.emplace_back();
        from = cut + kNext.size();
    }
}

// Runs the server's work and the application's events until every connection is closed. While
// neither has anything to do it sleeps, until another thread hands one of them work or the timer
// at the deadline fires.
void serve(HttpServer& server, const std::vector<std::shared_ptr<const HttpMemoryConnection>>& connections, const QDeadlineTimer& deadline) {
    const auto allClosed = [&] {
        return std::all_of(connections.begin(), connections.end(), [](const auto& c) { return c->closed(); });
    };
    QTimer timeUp;
    timeUp.setSingleShot(true);
    timeUp.start(std::max<qint64>(deadline.remainingTime(), 0));
    while (true) {
        server.runReadyWork();
        if (allClosed()) return;
        if (deadline.hasExpired()) violated("a connection was left without an answer", QByteArray::number(kAnswerTimeMs) + " ms");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace
}  // namespace qm

// Two of libFuzzer's defaults cost this target most of its time, as one input runs the whole
// server: weighing every feature's rarity after each run (entropic scheduling), and running an
// input again with a leak scan whenever it left more allocations than it freed, which every input
// here does, as the server and its database outlive it. Both are off unless the command line sets
// them; leaks are still reported when the run ends.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> arguments(*argv, *argv + *argc);
    const auto given = [&](std::string_view flag) {
        return std::any_of(arguments.begin() + 1, arguments.end(), [&](const char* a) { return std::string_view(a).starts_with(flag); });
    };
    static char entropic[] = "-entropic=0";
    static char leaks[] = "-detect_leaks=0";
    if (!given("-entropic=")) arguments.push_back(entropic);
    if (!given("-detect_leaks=")) arguments.push_back(leaks);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

// Two of the address sanitizer's defaults cost this target much of its time, as every input
// allocates and frees far more than the other targets' inputs do: a 256 MB quarantine of freed
// memory, whose pages are each faulted in anew until it first fills (most of a short run), and
// handing free pages back to the system every few seconds, which flushes every CPU's page tables.
// 64 MB still holds what many inputs free, so a use after free within an input, or in the next
// ones, is still found. ASAN_OPTIONS still overrides both.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=64:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm;
    static int argc = 1;
    static char name[] = "fuzz_routes";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Set to see the log and what the server answered each connection when replaying an input.
    static const bool showAnswers = qEnvironmentVariableIsSet("QUILLMOSS_FUZZ_SHOW_ANSWERS");
    static Sandbox sandbox = [] {
        // A log line per request would be most of the work.
        if (!showAnswers) Logger::setRootLevel(LogLevel::Off);
        else Logger::setRootListener([](const LogRecord& record) {
            std::fprintf(stderr, "log: %s %s\n", record.message.toUtf8().constData(), record.error.value_or(QString()).toUtf8().constData());
        });
        return Sandbox();
    }();
    static Routes routes(sandbox);
    if (size < 2) return 0;
    const std::uint8_t choices = data[0];
    const std::size_t readSize = data[1] == 0 ? 64 * 1024 : data[1];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    sandbox.reset();
    routes.prepare(choices);
    const QDeadlineTimer deadline(kAnswerTimeMs);
    for (const auto& group : splitConnections(bytes)) {
        std::vector<std::shared_ptr<const HttpMemoryConnection>> open;
        for (const QByteArray& connection : group) {
            const bool other = connection.startsWith(kFromOther);
            open.push_back(routes.connect(other ? connection.mid(kFromOther.size()) : connection, other ? kOtherPeer : kPeer, readSize));
        }
        serve(routes.http(), open, deadline);
        if (showAnswers) {
            for (const auto& connection : open) std::fprintf(stderr, "---- answers\n%s\n", connection->received().constData());
        }
    }
    routes.settle();
    if (sandbox.somethingEscaped()) violated("a file or folder appeared outside the destination", bytes.left(200));
    return 0;
}
