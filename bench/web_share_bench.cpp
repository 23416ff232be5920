// Web-share download throughput: Debian's curl downloads one large file from this program's
// web share over loopback, then the same file from nginx; prints both rates, their ratio and the
// load average.
//
//   web_share_bench [MiB]   (default 1024)
#include "bench_support.h"
#include "cpu_use.h"
#include "nginx_baseline.h"
#include "core/foundation/file_paths.h"
#include "core/lan/server_notifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace qm;
using bench::check;
using bench::freePort;

// Downloads `url` to /dev/null with curl while the event loop turns; answers bytes per second.
double downloadRate(const QString& url, qint64 expectedBytes) {
    // With the body sent to /dev/null, curl's output is just the -w line, such as "200 1073741824
    // 950000000", so splitting at the spaces gives status, byte count and bytes per second, in
    // that order.
    const QList<QByteArray> out = bench::runCurl({QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                                  QStringLiteral("%{http_code} %{size_download} %{speed_download}"), url})
                                      .split(' ');
    check(out.size() == 3 && out[0] == "200", "the download was not answered 200");
    // A transfer cut short can still carry status 200, so the byte count is compared as well
    // before the rate is used.
    check(out[1].toLongLong() == expectedBytes, "the download is not the whole file");
    return out[2].toDouble();
}

// Starts a web share of `path` and lets curl in; answers the download URL of the file.
QString acceptedDownloadUrl(ServerNotifier& server, quint16 port, const QString& path) {
    server.initializeWebSend({convertFilePath(path).value()});
    const QString base = QStringLiteral("http://127.0.0.1:%1/api/parcelnet/v2/").arg(port);
    QProcess visit;
    // Started without waiting for its end: the visit has to be accepted further down while curl is
    // still running.
    visit.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("POST"), base + QStringLiteral("prepare-download")});
    check(visit.waitForStarted(), "curl does not start");
    // The visit shows up in the server's state only as events are handled, so this thread turns
    // the event loop by hand, at most 10 ms a pass.
    while (!server.state()->webSendState || server.state()->webSendState->sessions.empty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QString sessionId = server.state()->webSendState->sessions.front().second.sessionId;
    server.acceptWebSendRequest(sessionId);
    // Events are handled between short waits of at most 10 ms, because one long wait for curl
    // would hold up work the server needs this thread for.
    while (visit.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        visit.waitForFinished(10);
    }
    // Just one file was shared, so the first entry is it; its key is the id the download address
    // needs.
    const QString fileId = server.state()->webSendState->files.front().first;
    return base + QStringLiteral("download?sessionId=%1&fileId=%2").arg(sessionId, fileId);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0, which the check below refuses along with negative
    // sizes.
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
    check(mib > 0, "usage: web_share_bench [MiB]");
    // Declared before the server and nginx, so it is destroyed after them, and the large file goes
    // with it when main returns.
    QTemporaryDir folder;
    check(folder.isValid(), "no temporary folder");
    const QString nginxFolder = folder.filePath(QStringLiteral("nginx"));
    QDir().mkpath(nginxFolder + QStringLiteral("/dav"));
    // The file lies in nginx's folder so that both servers read the very same file from the same
    // disk.
    const QString shared = nginxFolder + QStringLiteral("/dav/shared.bin");
    bench::writeFile(shared, mib << 20);
    const qint64 bytes = mib << 20;

    ReceiveServices services;
    services.settings = [] { return SettingsState(); };
    services.deviceInfo = [] { return DeviceInfoResult{QStringLiteral("bench"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("bench")}; };
    services.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
    services.securityContext = [] { return StoredSecurityContext{}; };
    services.randomAlias = [] { return QStringLiteral("Bench"); };
    services.discoveryLog = [](const QString&) {};
    ServerNotifier server(services);
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    const quint16 port = freePort();
    check(server.startServer(QStringLiteral("Bench"), port, false).ok(), "the server does not start");
    const QString url = acceptedDownloadUrl(server, port, shared);

    downloadRate(url, bytes);  // the file into the page cache for both
    const double ours = downloadRate(url, bytes);
    // Sizes are in MiB but rates in units of a million bytes: 1,500,000,000 bytes per second
    // prints as 1500.0 MB/s.
    std::printf("web share: %lld MiB at %.1f MB/s; load average %s\n", static_cast<long long>(mib), ours / 1e6,
                qPrintable(bench::loadAverage()));
    const auto nginx = bench::NginxBaseline::start(nginxFolder, false, {}, {});
    // Without a baseline there is no ratio, but the web share's own rate is already printed, so
    // the run still counts as a success.
    if (!nginx) return 0;
    const double baseline = downloadRate(nginx->url(QStringLiteral("shared.bin")), bytes);
    std::printf("nginx:     %lld MiB at %.1f MB/s; load average %s\n", static_cast<long long>(mib), baseline / 1e6,
                qPrintable(bench::loadAverage()));
    // For example, 900 MB/s against 1000 MB/s prints 0.90. The target is only printed; a lower
    // ratio does not change the exit status.
    std::printf("ratio: %.2f (target at least 0.90)\n", ours / baseline);
    return 0;
}
