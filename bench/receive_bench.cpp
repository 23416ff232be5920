// Receive throughput over loopback: the real server with quick save on, a real history database
// and destination, and Debian's curl as the sender (one keep-alive connection per run); then the
// same uploads into nginx (PUT, WebDAV module) as the baseline, and the ratio.
//
//   receive_bench [--https] [--big-mib N] [--files N]   (defaults: 1024 MiB, 50000 files of 4 KiB)
//   receive_bench [--https] --memory                     (one 4 GiB file: resident memory only)
//   receive_bench [--https] --loaded [--big-mib N]       (a busy machine: the big file only)
//   receive_bench [--https] --program PORT [--files N]   (the small files into a running program)
//
// Prints MB/s for one big file, files/s for many small ones with the rate of each 10,000 of them (a
// session's last files must arrive as fast as its first) and where a small file's time goes (each
// thread's CPU per file, how often the application thread is woken per file), and the peak resident
// memory over the idle figure while receiving. The loaded run keeps every CPU busy with a busy-loop
// process, as a desktop rarely idles while it receives, and uploads the big file to the server and
// to nginx in turn, three times each; then the same after the load has stopped. Each round prints
// both rates, the ratio, the load average, and the CPU seconds per GiB of the server and disk
// threads beside those of nginx's worker. The program run offers the small files to the program
// listening on PORT of 127.0.0.1 (quick save on) and sets its rate beside nginx's
// (bench/program_receive_bench.sh starts the program for it).
#include "core/db/app_database.h"
#include "core/db/message_entity_dao.h"
#include "core/lan/api_route.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/net/security_context.h"
#include "core/lan/server_notifier.h"
#include "core/lan/transfer_dtos.h"
#include "core/foundation/ordered_json_parser.h"
#include "bench_support.h"
#include "cpu_use.h"
#include "nginx_baseline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace qm;

void fail(const QString& what) {
    std::fprintf(stderr, "failed: %s\n", qPrintable(what));
    std::exit(1);
}

struct Offer {
    QString sessionId;
    QStringList urls;  // the upload URL of each file
};

// Offers `count` files of `size` bytes (id i, name f<i>.bin) to the receiver on `port` of
// 127.0.0.1, which takes them at once (quick save).
Offer offerFiles(quint16 port, bool https, int count, qint64 size, const QString& root) {
    const auto url = [&](ApiRoute route) { return targetRaw(route, QStringLiteral("127.0.0.1"), port, https); };
    PrepareUploadRequestDto request;
    request.info.alias = QStringLiteral("Sender");
    for (int i = 0; i < count; ++i) {
        FileDto file;
        file.id = QString::number(i);
        file.fileName = QStringLiteral("f%1.bin").arg(i);
        file.size = size;
        request.files.emplace_back(file.id, file);
    }
    const QString offerPath = root + QStringLiteral("/offer.json");
    QFile out(offerPath);
    out.open(QIODevice::WriteOnly);
    out.write(jsonBytes(request.toJson()));
    out.close();
    const auto answer = parseJsonObject(bench::runCurl({QStringLiteral("-k"), QStringLiteral("--data-binary"), u'@' + offerPath, url(ApiRoute::prepareUpload)}));
    if (!answer) fail(QStringLiteral("the offer was not accepted"));
    const auto response = PrepareUploadResponseDto::fromJson(*answer);
    if (!response) fail(response.error().message);
    Offer offer{response->sessionId, {}};
    for (const auto& [id, token] : response->files)
        offer.urls << url(ApiRoute::upload) + QStringLiteral("?sessionId=%1&fileId=%2&token=%3").arg(response->sessionId, id, token);
    return offer;
}

class Bench {
public:
    Bench(bool https, const QString& root) : https_(https), root_(root) {
        settings_.destination = root + QStringLiteral("/dest");
        settings_.quickSave = true;
        settings_.saveToHistory = true;
        QDir().mkpath(*settings_.destination);
        ReceiveServices services;
        services.settings = [this] { return settings_; };
        services.deviceInfo = [] { return DeviceInfoResult{QStringLiteral("sp_bench"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("bench")}; };
        services.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        identity_ = generateSecurityContext().value();
        services.securityContext = [this] { return identity_; };
        services.randomAlias = [] { return QStringLiteral("Bench"); };
        services.discoveryLog = [](const QString&) {};
        services.progress = &progress_;
        services.receiveHistory = &history_;
        server_ = std::make_unique<ServerNotifier>(services);
        server_->setListenAddress(QStringLiteral("127.0.0.1"));
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        if (!server_->startServer(QStringLiteral("Bench"), port_, https_)) fail(QStringLiteral("the server does not start"));
    }

    Offer offer(int count, qint64 size) const { return offerFiles(port_, https_, count, size, root_); }

    // The session closes once its history rows are written, a little after its last answer; a
    // new offer before that is refused as blocked.
    void awaitSessionEnd() const {
        QElapsedTimer waited;
        waited.start();
        while (server_->state() && server_->state()->session && waited.elapsed() < 30'000) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        if (server_->state() && server_->state()->session) fail(QStringLiteral("the session did not end"));
    }

    const StoredSecurityContext& identity() const { return identity_; }
    const ProgressNotifier& progress() const { return progress_; }
    QString destination() const { return *settings_.destination; }
    // Removes what the uploads left, so a big file does not stay on disk.
    void clearDestination() const {
        QDir(destination()).removeRecursively();
        QDir().mkpath(destination());
    }

private:
    bool https_;
    QString root_;
    SettingsState settings_;
    StoredSecurityContext identity_;
    AppDatabase database_{AppDatabase::Options{root_}};
    ProgressNotifier progress_;
    ReceiveHistoryNotifier history_{[] { return !qEnvironmentVariableIsSet("BENCH_NO_HISTORY"); }, MessageEntityDao(database_)};
    std::unique_ptr<ServerNotifier> server_;
    quint16 port_ = 0;
};

double secondsOf(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

// Uploads every file with one curl process, which keeps one connection for all of them; the
// seconds it took. Ends the benchmark when any upload was refused.
double uploadAll(const QStringList& urls, const QString& source, const QString& root, const char* method, qint64& peakKib) {
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peakKib = std::max(peakKib, bench::residentKib()); });
    sampler.start(20);
    QElapsedTimer clock;
    clock.start();
    const int accepted = bench::uploadWithCurl(urls, source, root + QStringLiteral("/curl.conf"), method);
    // The last answers may still be on their way through the history writes.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = secondsOf(clock);
    if (accepted != urls.size()) fail(QStringLiteral("%1 of %2 uploads were accepted").arg(accepted).arg(urls.size()));
    return seconds;
}

// One upload of the big file to the server, then one to nginx.
struct Round {
    double rate = 0;       // MB/s
    double nginxRate = 0;  // MB/s
    double serverCpu = 0;  // CPU seconds per GiB of the server threads
    double diskCpu = 0;    // ... of the disk thread
    double nginxCpu = 0;   // ... of nginx's worker
};

Round uploadToBoth(Bench& bench, const bench::NginxBaseline& nginx, const QString& big, qint64 bytes,
                   const QString& root) {
    const double gib = static_cast<double>(bytes) / (1ll << 30);
    const QString serverThread = QStringLiteral("http-server");
    const QString diskThread = QStringLiteral("disk-writer");
    qint64 unused = 0;
    Round round;
    const double serverBefore = bench::threadCpuSeconds(serverThread);
    const double diskBefore = bench::threadCpuSeconds(diskThread);
    const double seconds = uploadAll(bench.offer(1, bytes).urls, big, root, "POST", unused);
    round.serverCpu = (bench::threadCpuSeconds(serverThread) - serverBefore) / gib;
    round.diskCpu = (bench::threadCpuSeconds(diskThread) - diskBefore) / gib;
    round.rate = static_cast<double>(bytes) / 1e6 / seconds;
    bench.clearDestination();

    const double workerBefore = bench::childrenCpuSeconds(nginx.processId());
    const double nginxSeconds = uploadAll({nginx.url(QStringLiteral("big.bin"))}, big, root, "PUT", unused);
    round.nginxCpu = (bench::childrenCpuSeconds(nginx.processId()) - workerBefore) / gib;
    round.nginxRate = static_cast<double>(bytes) / 1e6 / nginxSeconds;
    nginx.clear();
    return round;
}

// Three rounds; prints each and the middle ratio against `target`.
void runRounds(const char* phase, Bench& bench, const bench::NginxBaseline& nginx, const QString& big,
               qint64 bytes, const QString& root, double target) {
    std::vector<double> ratios;
    for (int i = 1; i <= 3; ++i) {
        const Round r = uploadToBoth(bench, nginx, big, bytes, root);
        ratios.push_back(r.rate / r.nginxRate);
        std::printf("%s, round %d: %.1f MB/s, nginx %.1f MB/s, ratio %.2f; CPU s/GiB: server %.2f + disk %.2f = %.2f, "
                    "nginx worker %.2f; load average %s\n",
                    phase, i, r.rate, r.nginxRate, ratios.back(), r.serverCpu, r.diskCpu, r.serverCpu + r.diskCpu,
                    r.nginxCpu, qPrintable(bench::loadAverage()));
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%s: middle ratio %.2f (target at least %.1f)\n", phase, ratios[1], target);
}

// The small files are timed in slices of this many.
constexpr int kSlice = 10'000;

// The rate of each slice, from the seconds at which each one's last file was in, and the last
// slice's rate against the first's.
void printSlices(const std::vector<double>& ends) {
    double start = 0;
    std::vector<double> rates;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        rates.push_back(kSlice / (ends[k] - start));
        std::printf("  files %zu to %zu: %.0f files/s\n", k * kSlice + 1, (k + 1) * kSlice, rates.back());
        start = ends[k];
    }
    if (rates.size() >= 2) std::printf("  last %d against first %d: %.2f\n", kSlice, kSlice, rates.back() / rates.front());
}

// The same small files PUT into nginx; files/s.
double nginxSmallFiles(const bench::NginxBaseline& nginx, int count, const QString& small, const QString& root) {
    QStringList urls;
    for (int i = 0; i < count; ++i) urls << nginx.url(QStringLiteral("f%1.bin").arg(i));
    qint64 unused = 0;
    const double rate = count / uploadAll(urls, small, root, "PUT", unused);
    nginx.clear();
    return rate;
}

// The small files into a program already running on `port` (quick save on), beside nginx.
int againstProgram(quint16 port, bool https, int count, const QString& small, const QString& root) {
    std::printf("receive_bench: %d files of 4 KiB into the program on port %d over %s, loopback, curl keep-alive\n",
                count, port, https ? "HTTPS" : "HTTP");
    const Offer offer = offerFiles(port, https, count, 4096, root);
    if (offer.urls.size() != count) fail(QStringLiteral("%1 of %2 files were accepted").arg(offer.urls.size()).arg(count));
    qint64 unused = 0;
    const double rate = count / uploadAll(offer.urls, small, root, "POST", unused);
    std::printf("program: %.0f files/s; load average %s\n", rate, qPrintable(bench::loadAverage()));
    const StoredSecurityContext identity = generateSecurityContext().value();
    const auto nginx = bench::NginxBaseline::start(root + QStringLiteral("/nginx"), https, identity.certificate.toUtf8(),
                                                   identity.privateKey.toUtf8());
    if (!nginx) return 0;
    const double nginxRate = nginxSmallFiles(*nginx, count, small, root);
    std::printf("nginx: %.0f files/s; load average %s\nratio to nginx: %.0f%%\n", nginxRate,
                qPrintable(bench::loadAverage()), 100 * rate / nginxRate);
    return 0;
}

void makeFile(const QString& path, qint64 size, char fill) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray block(1024 * 1024, fill);
    for (qint64 left = size; left > 0; left -= block.size()) file.write(block.constData(), std::min<qint64>(left, block.size()));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool https = args.contains(QStringLiteral("--https"));
    const bool memoryRun = args.contains(QStringLiteral("--memory"));
    const auto number = [&](const QString& flag, qint64 fallback) {
        const qsizetype at = args.indexOf(flag);
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toLongLong() : fallback;
    };
    const bool loadedRun = args.contains(QStringLiteral("--loaded"));
    const qint64 bigBytes = memoryRun ? 4ll << 30 : number(QStringLiteral("--big-mib"), 1024) * 1024 * 1024;
    const int smallCount = memoryRun || loadedRun ? 0 : static_cast<int>(number(QStringLiteral("--files"), 50'000));
    const auto programPort = static_cast<quint16>(number(QStringLiteral("--program"), 0));

    QTemporaryDir root;
    if (programPort != 0) {
        const QString small = root.filePath(QStringLiteral("small.src"));
        makeFile(small, 4096, 's');
        return againstProgram(programPort, https, smallCount, small, root.path());
    }
    // The received copy lands on disk beside its source (a sparse file in the memory run).
    const qint64 needed = bigBytes * (memoryRun ? 1 : 2) + (1ll << 30);
    if (QStorageInfo(root.path()).bytesAvailable() < needed)
        fail(QStringLiteral("%1 needs %2 GiB free").arg(root.path()).arg(needed >> 30));
    const QString big = root.filePath(QStringLiteral("big.src"));
    if (memoryRun) {
        QFile file(big);
        file.open(QIODevice::WriteOnly);
        file.resize(bigBytes);  // sparse: reading it costs no disk
    } else {
        makeFile(big, bigBytes, 'q');
    }
    const QString small = root.filePath(QStringLiteral("small.src"));
    makeFile(small, 4096, 's');

    Bench bench(https, root.path());
    std::printf("receive_bench over %s, loopback, curl keep-alive\n", https ? "HTTPS" : "HTTP");

    if (loadedRun) {
        const auto nginx = bench::NginxBaseline::start(root.filePath(QStringLiteral("nginx")), https,
                                                       bench.identity().certificate.toUtf8(), bench.identity().privateKey.toUtf8());
        if (!nginx) fail(QStringLiteral("the loaded run needs nginx"));
        const int cpus = QThread::idealThreadCount();
        {
            const bench::BusyLoops load(cpus);
            std::printf("%d busy-loop processes, one per CPU\n", cpus);
            QThread::sleep(5);  // the scheduler settles with them
            runRounds("loaded", bench, *nginx, big, bigBytes, root.path(), 0.9);
        }
        runRounds("load stopped", bench, *nginx, big, bigBytes, root.path(), 1.2);
        return 0;
    }

    const qint64 idleKib = bench::residentKib();
    qint64 peakKib = idleKib;
    const double bigSeconds = uploadAll(bench.offer(1, bigBytes).urls, big, root.path(), "POST", peakKib);
    bench.clearDestination();
    const double bigRate = static_cast<double>(bigBytes) / 1e6 / bigSeconds;
    std::printf("one file of %lld MiB: %.1f MB/s (%.2f s); peak resident %lld MiB over idle %lld MiB\n",
                static_cast<long long>(bigBytes >> 20), bigRate, bigSeconds,
                static_cast<long long>((peakKib - idleKib) / 1024), static_cast<long long>(idleKib / 1024));
    if (memoryRun) {
        const bool within = peakKib - idleKib <= 64 * 1024;
        std::printf("resident memory while receiving %lld MiB: %s 64 MiB of idle\n", static_cast<long long>(bigBytes >> 20),
                    within ? "within" : "NOT within");
        return within ? 0 : 1;
    }

    bench.awaitSessionEnd();
    const Offer smallOffer = bench.offer(smallCount, 4096);
    // When each slice's last file is in, from the progress the server reports.
    std::vector<double> sliceEnds;
    QElapsedTimer sessionClock;
    const QMetaObject::Connection slices = QObject::connect(
        &bench.progress(), &ProgressNotifier::fileChanged, [&](const QString& sessionId, const QString&) {
            if (sessionId != smallOffer.sessionId) return;
            if (bench.progress().getFinishedCount(sessionId) >= static_cast<int>(sliceEnds.size() + 1) * kSlice)
                sliceEnds.push_back(secondsOf(sessionClock));
        });
    const double appBefore = bench::mainThreadCpuSeconds();
    const double serverBefore = bench::threadCpuSeconds(QStringLiteral("http-server"));
    const double diskBefore = bench::threadCpuSeconds(QStringLiteral("disk-writer"));
    const long long sleepsBefore = bench::mainThreadSleeps();
    sessionClock.start();
    const double smallSeconds = uploadAll(smallOffer.urls, small, root.path(), "POST", peakKib);
    QObject::disconnect(slices);
    const double smallRate = smallCount / smallSeconds;
    std::printf("%d files of 4 KiB: %.0f files/s (%.2f s); load average %s\n", smallCount, smallRate, smallSeconds,
                qPrintable(bench::loadAverage()));
    // Where a file's time goes: each thread's CPU, and how often the application thread slept.
    const auto perFile = [&](double seconds) { return seconds * 1e6 / smallCount; };
    std::printf("  per file: CPU us application %.0f, server %.0f, disk %.0f; application thread woken %.2f times\n",
                perFile(bench::mainThreadCpuSeconds() - appBefore),
                perFile(bench::threadCpuSeconds(QStringLiteral("http-server")) - serverBefore),
                perFile(bench::threadCpuSeconds(QStringLiteral("disk-writer")) - diskBefore),
                static_cast<double>(bench::mainThreadSleeps() - sleepsBefore) / smallCount);
    printSlices(sliceEnds);

    const auto nginx = bench::NginxBaseline::start(root.filePath(QStringLiteral("nginx")), https,
                                                   bench.identity().certificate.toUtf8(), bench.identity().privateKey.toUtf8());
    if (!nginx) return 0;
    qint64 unused = 0;
    const double nginxBig = static_cast<double>(bigBytes) / 1e6 /
                            uploadAll({nginx->url(QStringLiteral("big.bin"))}, big, root.path(), "PUT", unused);
    nginx->clear();
    const double nginxSmall = nginxSmallFiles(*nginx, smallCount, small, root.path());
    std::printf("nginx baseline: one file of %lld MiB %.1f MB/s, %d files of 4 KiB %.0f files/s\n",
                static_cast<long long>(bigBytes >> 20), nginxBig, smallCount, nginxSmall);
    std::printf("ratio to nginx: big file %.0f%% (target %d%%), small files %.0f%%\n", 100 * bigRate / nginxBig,
                https ? 80 : 90, 100 * smallRate / nginxSmall);
    return 0;
}
