// LAN transfer throughput: this program sends to a receiving server over loopback, plain and over
// TLS, one large file and many small ones (its send history in a real database and its HTTP log
// written, as in the program), and prints MB/s, files/s, memory and where a small
// file's time goes on the sending side; then Debian's curl sends the same files to nginx (PUT,
// WebDAV module) as the baseline.
//
//   send_bench [large MiB] [small files] [small KiB]   (defaults 1024, 10000, 4)
//   send_bench --memory                                (one 4 GiB file over HTTP: resident memory only)
//
// The receiving server runs in a process of its own (this program again, with --receiver FOLDER
// [--https]: quick save into FOLDER, its port printed on the first line, ended by closing its
// input), one per transfer, so the figures of each side are its own. Memory: the peak resident
// size during each transfer above the size before it, of the sender and of the receiver. CPU: the
// sender's application thread, its client thread and its other threads (the history's database
// thread among them), per small file; then each of its threads by name with its context switches
// (voluntary+involuntary) per small file, which count the hand-offs between threads.
#include "bench_support.h"
#include "cpu_use.h"
#include "nginx_baseline.h"
#include "core/db/app_database.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/device_info.h"
#include "core/lan/folder_listing.h"
#include "core/lan/lan_logs.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/send_history_notifier.h"
#include "core/lan/send_notifier.h"
#include "core/lan/server_notifier.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace qm;
using bench::check;
using bench::freePort;
using bench::writeFile;
using bench::wait;

// A field of a process's /proc status in KiB ("self" for this one).
long statusKib(const QString& process, const std::string& field) {
    std::ifstream status(QStringLiteral("/proc/%1/status").arg(process).toStdString());
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Restarts a process's peak resident size from its current one.
void resetPeak(const QString& process) {
    std::ofstream clear(QStringLiteral("/proc/%1/clear_refs").arg(process).toStdString());
    clear << "5";
}

// Whether the two files hold the same bytes (compared by size and SHA-256).
bool sameContent(const QString& sent, const QString& received) {
    QFile a(sent);
    QFile b(received);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size()) return false;
    QCryptographicHash hashA(QCryptographicHash::Sha256);
    QCryptographicHash hashB(QCryptographicHash::Sha256);
    return hashA.addData(&a) && hashB.addData(&b) && hashA.result() == hashB.result();
}

// CPU seconds of the whole process so far.
double processCpuSeconds() { return bench::cpuSecondsIn(QStringLiteral("/proc/self/stat")); }

// The receiving side: the real server with quick save on and a real history database.
class ReceivingServer {
public:
    ReceivingServer(const QString& destination, bool https) {
        QDir().mkpath(destination);
        settings_.destination = destination;
        settings_.quickSave = true;  // accepted at once
        settings_.saveToHistory = true;
        identity_ = generateSecurityContext().value();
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
        receive.progress = &progress_;
        receive.receiveHistory = &history_;
        server_ = std::make_unique<ServerNotifier>(receive);
        server_->setListenAddress(QStringLiteral("127.0.0.1"));
        port_ = freePort();
        check(server_->startServer(QStringLiteral("Receiver"), port_, https).ok(), "start the receiver");
    }

    quint16 port() const { return port_; }

private:
    SettingsState settings_;
    StoredSecurityContext identity_;
    AppDatabase database_{AppDatabase::Options{QDir::homePath()}};
    ProgressNotifier progress_;
    ReceiveHistoryNotifier history_{[] { return true; }, MessageEntityDao(database_)};
    std::unique_ptr<ServerNotifier> server_;
    quint16 port_ = 0;
};

// The --receiver process: serves until its input is closed.
int receiveUntilInputCloses(QCoreApplication& app, const QString& destination, bool https) {
    const ReceivingServer server(destination, https);
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) app.quit();
    });
    return app.exec();
}

// A receiver process for one transfer, ended when this is destroyed.
class ReceiverProcess {
public:
    ReceiverProcess(const QString& destination, bool https) {
        QStringList arguments{QStringLiteral("--receiver"), destination};
        if (https) arguments << QStringLiteral("--https");
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), arguments);
        check(process_.waitForStarted() && process_.waitForReadyRead(30'000), "start the receiver process");
        port_ = static_cast<quint16>(process_.readLine().trimmed().toUInt());
        check(port_ != 0, "the receiver process tells its port");
        pid_ = QString::number(process_.processId());
    }
    ~ReceiverProcess() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30'000)) process_.kill();
        process_.waitForFinished(5000);
    }
    ReceiverProcess(const ReceiverProcess&) = delete;
    ReceiverProcess& operator=(const ReceiverProcess&) = delete;

    quint16 port() const { return port_; }
    QString pid() const { return pid_; }

private:
    QProcess process_;
    quint16 port_ = 0;
    QString pid_;
};

// What one transfer took: time, each side's peak resident memory above its size before it, and
// the sender's CPU seconds by thread.
struct RunFigures {
    double seconds = 0;
    long senderKib = 0;
    long receiverKib = 0;
    double applicationCpu = 0;
    double clientCpu = 0;
    double otherCpu = 0;
    std::map<QString, bench::ThreadUse> threadsBefore;  // the sender's threads, by name
    std::map<QString, bench::ThreadUse> threadsAfter;
};

class Sender {
public:
    explicit Sender(const QString& root) : root_(root) {
        QDir().mkpath(root + QStringLiteral("/sender"));
        sendHistory_ = std::make_unique<SendHistoryNotifier>([] { return true; }, MessageEntityDao(senderDb_));
        identity_ = generateSecurityContext().value();
        engine_ = CurlEngine::create(QStringLiteral("bench"));
        // The transfer client writes the HTTP log, as in the program.
        clients_ = buildDioCollection(identity_, engine_, [this](const QStringList& lines) { httpLog_.addLogs(lines); }, {});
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
        send.progress = &progress_;
        send.history = sendHistory_.get();
        sender_ = std::make_unique<SendNotifier>(send);
    }

    const StoredSecurityContext& identity() const { return identity_; }

    // Sends `files` to a fresh receiver process and destination.
    RunFigures run(const std::vector<CrossFile>& files, bool https, const QString& label) {
        const QString destination = root_ + QStringLiteral("/dest-") + label;
        RunFigures figures;
        {
            const ReceiverProcess receiver(destination, https);
            Device target;
            target.did = QStringLiteral("sp_receiver");
            target.ip = QStringLiteral("127.0.0.1");
            target.version = QStringLiteral("2.0");
            target.port = receiver.port();
            target.https = https;
            target.alias = QStringLiteral("Receiver");

            const QString self = QStringLiteral("self");
            const long senderBefore = statusKib(self, "VmRSS");
            const long receiverBefore = statusKib(receiver.pid(), "VmRSS");
            resetPeak(self);
            resetPeak(receiver.pid());
            const double applicationBefore = bench::mainThreadCpuSeconds();
            const double clientBefore = bench::threadCpuSeconds(QStringLiteral("http-client"));
            const double processBefore = processCpuSeconds();
            figures.threadsBefore = bench::threadUses();
            QElapsedTimer timer;
            timer.start();
            const Status sent = wait(sender_->startSession(files, target));
            figures.seconds = timer.nsecsElapsed() / 1e9;
            figures.threadsAfter = bench::threadUses();
            figures.applicationCpu = bench::mainThreadCpuSeconds() - applicationBefore;
            figures.clientCpu = bench::threadCpuSeconds(QStringLiteral("http-client")) - clientBefore;
            figures.otherCpu = processCpuSeconds() - processBefore - figures.applicationCpu - figures.clientCpu;
            figures.senderKib = statusKib(self, "VmHWM") - senderBefore;
            figures.receiverKib = statusKib(receiver.pid(), "VmHWM") - receiverBefore;
            if (!sent.ok()) std::fprintf(stderr, "%s\n", qPrintable(sent.error().message));
            check(sent.ok(), "send");
            for (const auto& [id, session] : sender_->state()) {
                std::fprintf(stderr, "the session ended %s\n", qPrintable(toString(session.status)));
                for (const auto& [fileId, file] : session.files)
                    if (file->error) std::fprintf(stderr, "  %s: %s\n", qPrintable(file->file.fileName), qPrintable(file->error->message));
            }
            check(sender_->state().empty(), "the session finished");
        }
        qint64 arrived = 0;
        for (QDirIterator it(destination, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++arrived;
        check(arrived == static_cast<qint64>(files.size()), "every file arrived");
        // A figure counts only when what arrived is what was sent, byte for byte.
        for (const CrossFile& file : files)
            check(sameContent(*file.path, destination + u'/' + file.name), "every file arrived whole and unchanged");
        QDir(destination).removeRecursively();
        return figures;
    }

private:
    QString root_;
    AppDatabase senderDb_{AppDatabase::Options{root_ + QStringLiteral("/sender")}};
    std::unique_ptr<SendHistoryNotifier> sendHistory_;
    ProgressNotifier progress_;
    HttpLogsNotifier httpLog_;
    StoredSecurityContext identity_;
    std::shared_ptr<CurlEngine> engine_;
    DioCollection clients_;
    std::unique_ptr<SendNotifier> sender_;
};

double mib(long kib) { return kib / 1024.0; }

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
    if (argc > 2 && std::string(argv[1]) == "--receiver") {
        QCoreApplication app(argc, argv);
        return receiveUntilInputCloses(app, QString::fromLocal8Bit(argv[2]), argc > 3 && std::string(argv[3]) == "--https");
    }
    const bool memoryRun = argc > 1 && std::string(argv[1]) == "--memory";
    const qint64 largeMib = memoryRun ? 4096 : argc > 1 ? std::stoll(argv[1]) : 1024;
    const int smallCount = memoryRun ? 0 : argc > 2 ? std::stoi(argv[2]) : 10000;
    const qint64 smallKib = argc > 3 ? std::stoll(argv[3]) : 4;

    QTemporaryDir root;
    check(root.isValid(), "make a temporary folder");
    // The received copy needs room beside its source (a sparse file in the memory run).
    const qint64 needed = (largeMib << 20) * (memoryRun ? 1 : 2) + (1ll << 30);
    check(QStorageInfo(root.path()).bytesAvailable() >= needed, "enough free disk for the large file and its copy");
    // Settings, logs and databases of this run, the receiver's among them, stay in the temporary folder.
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

    Sender sender(root.path());
    std::printf("sender resident at idle: %.1f MiB\n", mib(statusKib(QStringLiteral("self"), "VmRSS")));
    if (memoryRun) {
        const RunFigures large = sender.run(largeList, false, QStringLiteral("large"));
        const bool within = large.senderKib <= 64 * 1024;
        std::printf("HTTP  one file of %lld MiB: %.1f s, %.1f MB/s, peak resident above idle: sender +%.1f MiB (%s 64 MiB), "
                    "receiver +%.1f MiB; load average %s\n",
                    static_cast<long long>(largeMib), large.seconds, (largeMib << 20) / large.seconds / 1e6,
                    mib(large.senderKib), within ? "within" : "NOT within", mib(large.receiverKib),
                    qPrintable(bench::loadAverage()));
        return within ? 0 : 1;
    }
    for (const bool https : {false, true}) {
        const char* scheme = https ? "HTTPS" : "HTTP";
        const RunFigures large = sender.run(largeList, https, QStringLiteral("large"));
        const double largeRate = (largeMib << 20) / large.seconds / 1e6;
        std::printf("%-5s one file of %lld MiB: %.1f s, %.1f MB/s, peak resident above idle: sender +%.1f MiB, "
                    "receiver +%.1f MiB; load average %s\n",
                    scheme, static_cast<long long>(largeMib), large.seconds, largeRate, mib(large.senderKib),
                    mib(large.receiverKib), qPrintable(bench::loadAverage()));
        const RunFigures small = sender.run(*smallList, https, QStringLiteral("small"));
        const double smallRate = smallCount / small.seconds;
        const auto perFile = [&](double seconds) { return seconds * 1e6 / smallCount; };
        std::printf("%-5s %d files of %lld KiB: %.1f s, %.0f files/s, peak resident above idle: sender +%.1f MiB "
                    "(target under 32 MiB), receiver +%.1f MiB; load average %s\n",
                    scheme, smallCount, static_cast<long long>(smallKib), small.seconds, smallRate, mib(small.senderKib),
                    mib(small.receiverKib), qPrintable(bench::loadAverage()));
        std::printf("      sender's CPU per file, us: application %.0f, client %.0f, other threads %.0f\n",
                    perFile(small.applicationCpu), perFile(small.clientCpu), perFile(small.otherCpu));
        std::printf("      sender's threads per file: %s\n",
                    qPrintable(bench::threadUsesPer(small.threadsBefore, small.threadsAfter, smallCount)));
        std::fflush(stdout);

        const auto nginx = bench::NginxBaseline::start(root.filePath(QStringLiteral("nginx")), https,
                                                       sender.identity().certificate.toUtf8(),
                                                       sender.identity().privateKey.toUtf8());
        if (!nginx) continue;
        const double baseLarge = (largeMib << 20) / baselineSeconds(*nginx, largeList, root.path()) / 1e6;
        const double baseSmall = smallCount / baselineSeconds(*nginx, *smallList, root.path());
        std::printf("%-5s baseline, curl to nginx: %.1f MB/s, %.0f files/s; ratio %.0f%% (target %s), small files %.0f%%; "
                    "load average %s\n",
                    scheme, baseLarge, baseSmall, 100 * largeRate / baseLarge, https ? "none" : "85%",
                    100 * smallRate / baseSmall, qPrintable(bench::loadAverage()));
        std::fflush(stdout);
    }
    return 0;
}
