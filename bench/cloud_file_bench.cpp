// A large file from one device to another through object storage (npm's s3rver on loopback):
// the sending process's upload worker streams it to a presigned address, the receiving process's
// download worker fetches it. Prints each process's peak memory growth, both rates, and curl's
// PUT of the same file to the same address as the baseline, each with the load average.
//
//   cloud_file_bench [MiB]           (default 1024)
#include "bench_support.h"

#include "core/cloud/cloud_file_store.h"
#include "core/db/app_database.h"
#include "standin/s3_presigner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace qm;

// The name goes both to s3rver, which creates the bucket at start, and into the presigned
// addresses. The two have to match for the requests to find it.
constexpr const char* kBucket = "quillmoss";

// The colon in the prefix makes the whole field name match. stoll skips the blanks after it and
// stops at the unit, so "VmHWM:   5120 kB" gives 5120. Without such a line the result is 0.
qint64 statusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
    return 0;
}

// The file also holds task counts and a process id after the averages: "0.52 0.48 0.40 2/512 4321"
// becomes "0.52 0.48 0.40".
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// In a child process the message goes to its stderr, which runDevice repeats in the parent's own
// failure message.
void fail(const QString& what) {
    std::fprintf(stderr, "failed: %s\n", qPrintable(what));
    std::exit(1);
}

// One worker transfer in this process; prints "GROWTH_KIB SECONDS".
int transfer(bool upload, const QString& url, const QString& path, qint64 size) {
    // Each process has its own database folder, so sender and receiver share nothing but the
    // object storage. It is declared before the database and so outlives it.
    QTemporaryDir home;
    AppDatabase database(AppDatabase::Options{.folder = home.path()});
    CloudFileServices services;
    services.maxAutoDownloadSize = [] { return 0; };
    // A download lands only in a folder the store names: the one the bench's path lies in.
    services.saveDir = [folder = QFileInfo(path).absolutePath()] { return folder; };
    CloudFileStore store(database, std::move(services));
    MsgFileData file;
    file.fileId = QStringLiteral("bench-file");
    file.msgId = QStringLiteral("bench-message");
    file.fileName = QStringLiteral("large.bin");
    file.fileSize = size;
    file.fileLocalPath = path;
    file.getUrl = url;
    // The upload task below is given just the file id and the address, so the row holding the
    // local path and size must be stored before it starts. A download passes the whole record
    // itself.
    if (upload) bench::check(bench::wait(store.addPreUploadFileMsg(file)).ok(), "the upload row");

    // Taken after the database and the store are set up, so their memory is not counted as growth
    // of the transfer.
    const qint64 before = statusKib("VmRSS");
    QElapsedTimer clock;
    clock.start();
    const Future<Status> started = upload ? store.addUploadFileMsgTask(file.fileId, url) : store.addDownloadFileMsg(file, true);
    bench::check(bench::wait(started).ok(), "the transfer row");
    // The row is looked up anew on each call, so no pointer to it is kept while events run. A
    // missing row, an unset column and a column set to null all come out as 0.
    const auto state = [&] {
        const LocalFileMsgTbCompanion* row = store.getFileMsg(file.fileId);
        return row ? row->fileHandleState.value_or(std::nullopt).value_or(0) : 0;
    };
    while (state() != filestate::kDone && state() != filestate::kFailed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (state() != filestate::kDone) fail(store.getFileMsg(file.fileId)->fileHandleMsg.value_or(QString()));
    // VmHWM is the peak since the process began, which is why each transfer gets a fresh process.
    // The parent splits this line at its single space, so nothing else may be printed to stdout
    // here.
    std::printf("%lld %.3f\n", static_cast<long long>(statusKib("VmHWM") - before), seconds);
    return 0;
}

// Port 0 asks the system for a free port. The probe closes on return, which releases the port for
// s3rver; 0 comes back when listening failed.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// A signature covers the HTTP method, so sending and fetching the same object need an address
// each.
QString presign(const QString& server, const QString& method) {
    const standin::S3Location location{server, QStringLiteral("us-east-1"), QString::fromLatin1(kBucket), QStringLiteral("S3RVER"),
                              QStringLiteral("S3RVER"), true};
    const Result<QString> url = standin::presignS3Url(location, method, QStringLiteral("bench/large.bin"),
                                                      QDateTime::currentDateTimeUtc(), 3600);
    if (!url.ok()) fail(url.error().message);
    return url.value();
}

// Runs this program as one device; its "GROWTH_KIB SECONDS" line.
QStringList runDevice(const QStringList& arguments) {
    // Starts this same executable; the first argument makes its main run one transfer. The wait
    // has no time limit, since a large file may take long, and a non-zero exit code ends the whole
    // benchmark.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0) fail(QString::fromUtf8(child.readAllStandardError()));
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
}

// The figures are growth in KiB and seconds: with 1,073,741,824 bytes, "10240 2.000" is reported
// as 512.0 MiB/s and 10.0 MiB.
void report(const char* what, qint64 bytes, const QStringList& figures, const QString& load) {
    const double seconds = figures.value(1).toDouble();
    std::printf("%-34s %8.1f MiB/s   peak memory growth %6.1f MiB   (load average %s)\n", what,
                static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds, figures.value(0).toDouble() / 1024.0,
                qPrintable(load));
}

int drive(qint64 mib) {
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("large.bin"));
    {
        // The braces close the file, which flushes it, before its size is read and other processes
        // open it.
        QFile out(source);
        if (!out.open(QIODevice::WriteOnly)) fail(out.errorString());
        QByteArray block(4 * 1024 * 1024, '\0');
        // Gives the block varied bytes instead of one repeated value. The product is computed in
        // 64 bits and stays near 1.1e16 at the end of the block, far from overflowing.
        for (qsizetype i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
        for (qint64 i = 0; i < mib / 4; ++i) out.write(block);
    }
    // The size is taken from the file because it is written in whole 4 MiB blocks: an argument of
    // 10 gives two blocks, so 8 MiB.
    const qint64 bytes = QFileInfo(source).size();

    QProcess install;
    // The script's trimmed standard output is the program started as s3rver below. It gets up to
    // ten minutes.
    install.start(QStringLiteral("bash"), {QStringLiteral(QUILLMOSS_SOURCE_DIR "/tests/standin/backend/s3rver/install.sh"),
                                           QStringLiteral(QUILLMOSS_BINARY_DIR "/s3rver-node")});
    if (!install.waitForFinished(600000) || install.exitCode() != 0) fail(QStringLiteral("s3rver cannot be installed"));
    // The port is picked after the installation, which can take minutes, so that it is still free
    // when the server starts.
    const quint16 port = freePort();
    const QString data = root.filePath(QStringLiteral("s3"));
    QDir().mkpath(data);
    QProcess s3rver;
    s3rver.setProcessChannelMode(QProcess::MergedChannels);
    s3rver.start(QString::fromUtf8(install.readAllStandardOutput().trimmed()),
                 {QStringLiteral("-d"), data, QStringLiteral("-a"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                  QString::number(port), QStringLiteral("--configure-bucket"), QString::fromLatin1(kBucket), QStringLiteral("--silent")});
    QByteArray output;
    // Waits up to 300 times 100 ms, about 30 seconds, for the server to announce itself. The
    // output is accumulated because the word may arrive split over two reads, and the merged
    // channels let it come from either stream.
    for (int i = 0; i < 300 && !output.contains("listening"); ++i) {
        s3rver.waitForReadyRead(100);
        output += s3rver.readAll();
    }
    QThread::msleep(500);
    const QString server = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QString put = presign(server, QStringLiteral("PUT"));
    const QString get = presign(server, QStringLiteral("GET"));

    std::printf("%lld MiB through s3rver on loopback\n", static_cast<long long>(mib));
    // The upload has to finish first, as the download fetches the object it stores.
    const QStringList sent = runDevice({QStringLiteral("--upload"), put, source, QString::number(bytes)});
    report("upload worker (sending process)", bytes, sent, loadAverage());
    // The received file has the same name as the source and so needs its own folder. That folder
    // must exist, since the receiving process names it as its save folder.
    const QString saved = root.filePath(QStringLiteral("received/large.bin"));
    QDir().mkpath(root.filePath(QStringLiteral("received")));
    const QStringList received = runDevice({QStringLiteral("--download"), get, saved, QString::number(bytes)});
    report("download worker (receiving process)", bytes, received, loadAverage());
    if (QFileInfo(saved).size() != bytes) fail(QStringLiteral("the received file has another size"));

    QProcess curl;
    // The response body is discarded so that stdout carries nothing but the total time in seconds,
    // which is parsed below. -T sends the file with PUT, matching the method the address was
    // signed for.
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                        QStringLiteral("%{time_total}"), QStringLiteral("-T"), source, put});
    if (!curl.waitForFinished(-1) || curl.exitCode() != 0) fail(QString::fromUtf8(curl.readAllStandardError()));
    const double curlSeconds = QString::fromUtf8(curl.readAllStandardOutput()).toDouble();
    std::printf("%-34s %8.1f MiB/s   (load average %s)\n", "curl PUT, same file and address",
                static_cast<double>(bytes) / (1024.0 * 1024.0) / curlSeconds, qPrintable(loadAverage()));
    // The server is stopped before the temporary folder holding its data is removed at the end of
    // the function.
    s3rver.terminate();
    s3rver.waitForFinished(5000);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    // value(0) gives an empty string when there are no arguments, so a plain start falls through
    // to the driver with its default of 1024 MiB.
    if (arguments.value(0) == QStringLiteral("--upload") || arguments.value(0) == QStringLiteral("--download")) {
        return transfer(arguments[0] == QStringLiteral("--upload"), arguments.value(1), arguments.value(2),
                        arguments.value(3).toLongLong());
    }
    return drive(arguments.isEmpty() ? 1024 : arguments[0].toLongLong());
}
