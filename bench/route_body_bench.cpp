// What one large body from any host on the network costs the server's other clients: while curl
// posts it, a thread of its own asks /info every 50 ms over fresh connections and times each
// answer. Three bodies: an offer of 700,000 files (about 64 MB, no sign-in needed) to
// prepare-upload, and 60 MB of JSON to direct-message and to connect. The real server and routes
// on loopback; the offer waits for the user, as an offer from a stranger does.
//
//   route_body_bench [--files N]   (default 700000)
//   route_body_bench --program PORT [--files N] [--watch SECONDS]
//
// Prints for each body how long it took to be answered (the offer: until its session was open)
// and the slowest and middle /info answers meanwhile, beside the aim of 1 s, with the load average.
// With --program the offer goes to the whole program listening on PORT over plain HTTP (see
// program_offer_bench.sh), whose receive screen then opens; /info is watched for SECONDS
// (default 30) after the post begins, as the program's session cannot be seen from here.
#include "core/lan/message_routes.h"
#include "core/lan/progress_notifier.h"
#include "core/net/security_context.h"
#include "core/lan/server_notifier.h"
#include "bench_support.h"
#include "cpu_use.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace qm;
using Clock = std::chrono::steady_clock;

// One GET /info over a fresh connection; the milliseconds to its status line, or -1 when none
// came (within 60 s, or the connection ended without one).
double timeInfo(quint16 port) {
    const auto started = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval wait{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const char request[] = "GET /api/parcelnet/v2/info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        char buffer[1024];
        answered = ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0;
    }
    ::close(fd);
    if (!answered) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// Asks /info every 50 ms from its own thread until stopped; keeps every answer's time.
class InfoProbe {
public:
    explicit InfoProbe(quint16 port) : thread_([this, port] {
        while (!stop_) {
            const double ms = timeInfo(port);
            {
                const std::lock_guard lock(mutex_);
                times_.push_back(ms);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }) {}
    ~InfoProbe() { finish(); }

    std::vector<double> finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        const std::lock_guard lock(mutex_);
        return times_;
    }

private:
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::vector<double> times_;
    std::thread thread_;
};

void runEventsFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

// Posts `bodyFile` to `route` with curl while /info is asked; `opened` (when given) tells when the
// body has had its effect, said as `openedWord`. Prints one line.
void measure(const char* what, quint16 port, const char* route, const QString& bodyFile,
             const std::function<bool()>& opened = {}, const char* openedWord = "open") {
    runEventsFor(200);
    InfoProbe probe(port);
    runEventsFor(200);  // a few answers before the body
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                        QStringLiteral("%{http_code}"), QStringLiteral("--data-binary"), u'@' + bodyFile,
                                        QStringLiteral("http://127.0.0.1:%1/api/parcelnet/v2/%2").arg(port).arg(QLatin1String(route))});
    curl.waitForStarted();
    double seconds = -1;
    while (clock.elapsed() < 300'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // An offer that is refused is answered; one that is taken waits for the user.
        if ((opened && opened()) || curl.state() == QProcess::NotRunning) {
            seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            break;
        }
        QThread::msleep(1);
    }
    runEventsFor(500);  // what follows the body counts too
    std::vector<double> times = probe.finish();
    if (curl.state() != QProcess::NotRunning) curl.kill();
    curl.waitForFinished();
    const int unanswered = static_cast<int>(std::count(times.begin(), times.end(), -1.0));
    std::sort(times.begin(), times.end());
    times.erase(std::remove(times.begin(), times.end(), -1.0), times.end());
    const double worst = times.empty() ? 0 : times.back();
    std::printf("%-36s %s after %.2f s; /info asked %zu times, slowest %.0f ms, middle %.1f ms%s (aim: under 1000 ms); "
                "load average %s\n",
                what, qPrintable(opened && opened() ? QString::fromLatin1(openedWord) : QStringLiteral("answered %1").arg(QString::fromLatin1(curl.readAllStandardOutput()))),
                seconds, times.size() + unanswered, worst, times.empty() ? 0 : times[times.size() / 2],
                unanswered ? qPrintable(QStringLiteral(", %1 unanswered").arg(unanswered)) : "", qPrintable(bench::loadAverage()));
    std::fflush(stdout);
}

// An offer of `count` files with names and sizes as a phone's camera would give them.
void writeOffer(const QString& path, int count) {
    QFile out(path);
    bench::check(out.open(QIODevice::WriteOnly), "write the offer");
    out.write(R"({"info":{"alias":"Stranger","version":"2.0","deviceModel":"Pixel","deviceType":"mobile",)"
              R"("fingerprint":"STRANGERFP","port":53317,"protocol":"http","download":false},"files":{)");
    QByteArray chunk;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = QByteArray::number(i);
        chunk += (i ? ",\"" : "\"") + id + R"(":{"id":")" + id + R"(","fileName":"IMG_)" + id +
                 R"(.jpg","size":3481201,"fileType":"image/jpeg"})";
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk + "}}");
}

void writeJunk(const QString& path, qint64 bytes) {
    QFile out(path);
    bench::check(out.open(QIODevice::WriteOnly), "write a body");
    out.write(R"({"pad":")");
    const QByteArray block(1 << 20, 'p');
    for (qint64 left = bytes; left > 0; left -= block.size()) out.write(block.constData(), std::min<qint64>(left, block.size()));
    out.write(R"("})");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int files = 700'000;
    quint16 programPort = 0;
    int watchSeconds = 30;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--files") == 0) files = QByteArray(argv[i + 1]).toInt();
        if (qstrcmp(argv[i], "--program") == 0) programPort = static_cast<quint16>(QByteArray(argv[i + 1]).toUInt());
        if (qstrcmp(argv[i], "--watch") == 0) watchSeconds = QByteArray(argv[i + 1]).toInt();
    }
    if (programPort != 0) {
        QTemporaryDir folder;
        const QString offer = folder.filePath(QStringLiteral("offer.json"));
        writeOffer(offer, files);
        std::printf("route_body_bench: an offer to the whole program against /info asked every 50 ms, loopback, HTTP\n");
        QElapsedTimer watched;
        watched.start();
        measure(qPrintable(QStringLiteral("offer of %1 files (%2 MB)").arg(files).arg(QFileInfo(offer).size() / 1e6, 0, 'f', 1)),
                programPort, "prepare-upload", offer, [&] { return watched.elapsed() > watchSeconds * 1000; }, "watched");
        return 0;
    }

    QTemporaryDir root;
    SettingsState settings;
    settings.destination = root.filePath(QStringLiteral("dest"));
    ProgressNotifier progress;
    const StoredSecurityContext identity = generateSecurityContext().value();
    MessageRouteServices messageServices;
    messageServices.registerDevice = [](const Device&) { return Status(); };
    messageServices.ownDevice = [] { return Device{}; };
    MessageRoutes messageRoutes(messageServices);
    ReceiveServices services;
    services.settings = [&] { return settings; };
    services.deviceInfo = [] { return DeviceInfoResult{QStringLiteral("sp_bench"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("bench")}; };
    services.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
    services.securityContext = [&] { return identity; };
    services.randomAlias = [] { return QStringLiteral("Bench"); };
    services.discoveryLog = [](const QString&) {};
    services.progress = &progress;
    services.messageRoutes = &messageRoutes;
    ServerNotifier server(services);
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    const quint16 port = bench::freePort();
    bench::check(server.startServer(QStringLiteral("Bench"), port, false).ok(), "start the server");

    const QString offer = root.filePath(QStringLiteral("offer.json"));
    writeOffer(offer, files);
    const QString junk = root.filePath(QStringLiteral("junk.json"));
    writeJunk(junk, 60'000'000);
    std::printf("route_body_bench: one large body against /info asked every 50 ms, loopback, HTTP\n");
    measure(qPrintable(QStringLiteral("offer of %1 files (%2 MB)").arg(files).arg(QFileInfo(offer).size() / 1e6, 0, 'f', 1)), port,
            "prepare-upload", offer, [&] { return server.state() && server.state()->session.has_value(); });
    server.closeSession();
    measure("60 MB of JSON to direct-message", port, "direct-message", junk);
    measure("60 MB of JSON to connect", port, "connect", junk);
    server.stopServer();
    return 0;
}
