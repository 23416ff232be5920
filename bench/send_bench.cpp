// LAN transfer throughput: this program sends to its own receiving server over loopback, plain
// and over TLS, one large file and many small ones, and prints MB/s, files/s and memory; then
// Debian's curl sends the same files to nginx (PUT, WebDAV module) as the baseline.
//
//   send_bench [large MiB] [small files] [small KiB]   (defaults 1024, 10000, 4)
//   send_bench --memory                                (one 4 GiB file over HTTP: resident memory only)
//
// Memory: the resident size before the transfers and the peak during each (sender and receiver
// share this process, so the figure covers both).
#include "bench_support.h"
#include "nginx_baseline.h"
#include "core/db/app_database.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/device_info.h"
#include "core/lan/folder_listing.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/receive_screens.h"
#include "core/lan/send_history_notifier.h"
#include "core/lan/send_notifier.h"
#include "core/lan/server_notifier.h"
#include "support/file_secrets.h"
#include "core/settings/persistence_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace qm;
using bench::check;
using bench::freePort;
using bench::writeFile;
using bench::wait;

// A field of /proc/self/status in KiB.
long statusKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Restarts the peak resident size from the current one.
void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct NoScreens : ReceiveScreens {
    void openReceivePage() override {}
    void openProgressPage(const QString&) override {}
    void popTop() override {}
};

struct NoWindow : WindowControl {
    bool isMinimized() const override { return false; }
    bool isVisible() const override { return true; }
    bool isFocused() const override { return true; }
    Status showFromTray() override { return {}; }
};


class Bench {
public:
    explicit Bench(const QString& root) : root_(root) {
        QDir().mkpath(root + QStringLiteral("/receiver"));
        QDir().mkpath(root + QStringLiteral("/sender"));
        auto persistence = PersistenceService::initialize(test::fileSecretsAt(root + QStringLiteral("/secrets.json")));
        check(persistence.ok(), "open the settings store");
        persistence_ = std::move(persistence).value();
        nearby_ = std::make_unique<NearbyDevicesNotifier>(*persistence_);
        receiveHistory_ = std::make_unique<ReceiveHistoryNotifier>([] { return true; }, MessageEntityDao(receiverDb_));
        sendHistory_ = std::make_unique<SendHistoryNotifier>([] { return true; }, MessageEntityDao(senderDb_));
        identity_ = generateSecurityContext().value();
        engine_ = CurlEngine::create(QStringLiteral("bench"));
        clients_ = buildDioCollection(identity_, engine_, {}, {});

        ReceiveServices receive;
        receive.settings = [this] { return settings_; };
        receive.deviceInfo = [] {
            return DeviceInfoResult{QStringLiteral("sp_receiver"), DeviceType::desktop, QStringLiteral("Linux"),
                                    QStringLiteral("receiver")};
        };
        receive.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        receive.securityContext = [this] { return identity_; };
        receive.randomAlias = [] { return QStringLiteral("Receiver"); };
        receive.discoveryLog = [](const QString&) {};
        receive.progress = &receiverProgress_;
        receive.receiveHistory = receiveHistory_.get();
        receive.nearbyDevices = nearby_.get();
        receive.screens = &screens_;
        receive.window = &window_;
        server_ = std::make_unique<ServerNotifier>(receive);
        server_->setListenAddress(QStringLiteral("127.0.0.1"));
        settings_.quickSave = true;  // accepted at once
        settings_.saveToHistory = true;

        SendServices send;
        send.ownDevice = [] {
            Device self;
            self.did = QStringLiteral("sp_sender");
            self.ip = QStringLiteral("127.0.0.1");
            self.version = QStringLiteral("2.0");
            self.port = 53317;
            self.alias = QStringLiteral("Sender");
            return self;
        };
        send.clients = [this] { return clients_; };
        send.progress = &senderProgress_;
        send.history = sendHistory_.get();
        sender_ = std::make_unique<SendNotifier>(send);
    }

    const StoredSecurityContext& identity() const { return identity_; }

    // Sends `files` to a fresh destination; the seconds it took and the peak resident KiB.
    std::pair<double, long> run(const std::vector<CrossFile>& files, bool https, const QString& label) {
        settings_.destination = root_ + QStringLiteral("/dest-") + label;
        QDir().mkpath(*settings_.destination);
        const quint16 port = freePort();
        check(server_->restartServer(QStringLiteral("Receiver"), port, https).ok(), "start the receiver");
        Device target;
        target.did = QStringLiteral("sp_receiver");
        target.ip = QStringLiteral("127.0.0.1");
        target.version = QStringLiteral("2.0");
        target.port = port;
        target.https = https;
        target.alias = QStringLiteral("Receiver");

        resetPeak();
        QElapsedTimer timer;
        timer.start();
        const Status sent = wait(sender_->startSession(files, target));
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!sent.ok()) std::fprintf(stderr, "%s\n", qPrintable(sent.error().message));
        check(sent.ok(), "send");
        for (const auto& [id, session] : sender_->state()) {
            std::fprintf(stderr, "the session ended %s\n", qPrintable(toString(session.status)));
            for (const auto& [fileId, file] : session.files)
                if (file->errorMessage) std::fprintf(stderr, "  %s: %s\n", qPrintable(file->file.fileName), qPrintable(*file->errorMessage));
        }
        check(sender_->state().empty(), "the session finished");
        qint64 arrived = 0;
        for (QDirIterator it(*settings_.destination, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++arrived;
        check(arrived == static_cast<qint64>(files.size()), "every file arrived");
        QDir(*settings_.destination).removeRecursively();
        return {seconds, statusKib("VmHWM")};
    }

private:
    QString root_;
    AppDatabase receiverDb_{AppDatabase::Options{root_ + QStringLiteral("/receiver")}};
    AppDatabase senderDb_{AppDatabase::Options{root_ + QStringLiteral("/sender")}};
    std::unique_ptr<PersistenceService> persistence_;
    std::unique_ptr<NearbyDevicesNotifier> nearby_;
    std::unique_ptr<ReceiveHistoryNotifier> receiveHistory_;
    std::unique_ptr<SendHistoryNotifier> sendHistory_;
    ProgressNotifier receiverProgress_;
    ProgressNotifier senderProgress_;
    NoScreens screens_;
    NoWindow window_;
    SettingsState settings_;
    StoredSecurityContext identity_;
    std::shared_ptr<CurlEngine> engine_;
    DioCollection clients_;
    std::unique_ptr<ServerNotifier> server_;
    std::unique_ptr<SendNotifier> sender_;
};

}  // namespace

// Seconds curl takes to send `files` to nginx over one connection.
double baselineSeconds(const bench::NginxBaseline& nginx, const std::vector<CrossFile>& files, const QString& root) {
    QStringList urls;
    for (qsizetype i = 0; i < static_cast<qsizetype>(files.size()); ++i) urls << nginx.url(QStringLiteral("f%1.bin").arg(i));
    QElapsedTimer timer;
    timer.start();
    QString config = root + QStringLiteral("/curl.conf");
    // One source per transfer: the files differ in path, not in content size.
    QFile out(config);
    out.open(QIODevice::WriteOnly);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i) out.write("next\n");
        out.write(QStringLiteral("url = \"%1\"\nupload-file = \"%2\"\nheader = \"Expect:\"\ninsecure\noutput = \"/dev/null\"\n"
                                 "write-out = \"%{http_code}\\n\"\n")
                      .arg(urls[static_cast<qsizetype>(i)], *files[i].path)
                      .toUtf8());
    }
    out.close();
    const QList<QByteArray> codes = bench::runCurl({QStringLiteral("-K"), config}).split('\n');
    const double seconds = timer.nsecsElapsed() / 1e9;
    int ok = 0;
    for (const QByteArray& code : codes) ok += code.startsWith('2') ? 1 : 0;
    check(ok == static_cast<int>(files.size()), "nginx took every baseline upload");
    nginx.clear();
    return seconds;
}

int main(int argc, char** argv) {
    const bool memoryRun = argc > 1 && std::string(argv[1]) == "--memory";
    const qint64 largeMib = memoryRun ? 4096 : argc > 1 ? std::stoll(argv[1]) : 1024;
    const int smallCount = memoryRun ? 0 : argc > 2 ? std::stoi(argv[2]) : 10000;
    const qint64 smallKib = argc > 3 ? std::stoll(argv[3]) : 4;

    QTemporaryDir root;
    check(root.isValid(), "make a temporary folder");
    // The received copy needs room beside its source (a sparse file in the memory run).
    const qint64 needed = (largeMib << 20) * (memoryRun ? 1 : 2) + (1ll << 30);
    check(QStorageInfo(root.path()).bytesAvailable() >= needed, "enough free disk for the large file and its copy");
    // Settings, logs and databases of this run stay in the temporary folder.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, root.path().toUtf8());
    QCoreApplication app(argc, argv);

    const QString large = root.filePath(QStringLiteral("large.bin"));
    if (memoryRun) {
        QFile sparse(large);
        check(sparse.open(QIODevice::WriteOnly) && sparse.resize(largeMib << 20), "make a sparse source file");
    } else {
        writeFile(large, largeMib << 20);
    }
    const QString folder = root.filePath(QStringLiteral("small"));
    QDir().mkpath(folder);
    for (int i = 0; i < smallCount; ++i) writeFile(folder + QStringLiteral("/f%1.bin").arg(i), smallKib << 10);
    const std::vector<CrossFile> largeList{convertFilePath(large).value()};
    const Result<std::vector<CrossFile>> smallList = readFolderEntries(folder);
    check(smallList.ok(), "list the small files");

    Bench bench(root.path());
    const long idleKib = statusKib("VmRSS");
    std::printf("resident at idle: %.1f MiB\n", idleKib / 1024.0);
    if (memoryRun) {
        const auto [seconds, peak] = bench.run(largeList, false, QStringLiteral("large"));
        const bool within = peak - idleKib <= 64 * 1024;
        std::printf("HTTP  one file of %lld MiB: %.1f s, %.1f MB/s, peak resident %.1f MiB (+%.1f MiB): %s 64 MiB of idle\n",
                    static_cast<long long>(largeMib), seconds, (largeMib << 20) / seconds / 1e6, peak / 1024.0,
                    (peak - idleKib) / 1024.0, within ? "within" : "NOT within");
        return within ? 0 : 1;
    }
    for (const bool https : {false, true}) {
        const char* scheme = https ? "HTTPS" : "HTTP";
        const auto [largeSeconds, largePeak] = bench.run(largeList, https, QStringLiteral("large"));
        const double largeRate = (largeMib << 20) / largeSeconds / 1e6;
        std::printf("%-5s one file of %lld MiB: %.1f s, %.1f MB/s, peak resident %.1f MiB (+%.1f MiB)\n", scheme,
                    static_cast<long long>(largeMib), largeSeconds, largeRate, largePeak / 1024.0,
                    (largePeak - idleKib) / 1024.0);
        const auto [smallSeconds, smallPeak] = bench.run(*smallList, https, QStringLiteral("small"));
        const double smallRate = smallCount / smallSeconds;
        std::printf("%-5s %d files of %lld KiB: %.1f s, %.0f files/s, peak resident %.1f MiB (+%.1f MiB)\n", scheme,
                    smallCount, static_cast<long long>(smallKib), smallSeconds, smallRate, smallPeak / 1024.0,
                    (smallPeak - idleKib) / 1024.0);

        const auto nginx = bench::NginxBaseline::start(root.filePath(QStringLiteral("nginx")), https,
                                                       bench.identity().certificate.toUtf8(),
                                                       bench.identity().privateKey.toUtf8());
        if (!nginx) continue;
        const double baseLarge = (largeMib << 20) / baselineSeconds(*nginx, largeList, root.path()) / 1e6;
        const double baseSmall = smallCount / baselineSeconds(*nginx, *smallList, root.path());
        std::printf("%-5s baseline, curl to nginx: %.1f MB/s, %.0f files/s; ratio %.0f%% (target %s), small files %.0f%%\n",
                    scheme, baseLarge, baseSmall, 100 * largeRate / baseLarge, https ? "none" : "85%",
                    100 * smallRate / baseSmall);
    }
    return 0;
}
