#include "s3rver.h"

#include "support/build_folders.h"
#include "support/command.h"
#include "support/event_loop.h"

#include <QStandardPaths>
#include <QTcpServer>

namespace qm::test {
namespace {

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

}  // namespace

S3rver::S3rver() {
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("npm")).isEmpty()) {
        failure_ = QStringLiteral("skip: node and npm are needed for s3rver");
        return;
    }
    const CommandResult installed =
        runCommand(QStringLiteral("bash"),
                   {sourceFolder() + QStringLiteral("/tests/standin/backend/s3rver/install.sh"),
                    buildFolder() + QStringLiteral("/s3rver-node")},
                   {}, 300000);
    if (installed.exitCode != 0) {
        failure_ = QStringLiteral("s3rver cannot be installed: ") + QString::fromUtf8(installed.err);
        return;
    }
    port_ = freePort();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QString::fromUtf8(installed.out.trimmed()),
                   {QStringLiteral("-d"), data_.path(), QStringLiteral("-a"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("-p"), QString::number(port_), QStringLiteral("--configure-bucket"),
                    QString::fromLatin1(kBucket)});
    QByteArray output;
    const bool listening = processEventsUntil(
        [&] {
            output += process_.readAll();
            return output.contains("listening") || process_.state() == QProcess::NotRunning;
        },
        30000);
    if (!listening || !output.contains("listening")) failure_ = QStringLiteral("s3rver did not start: ") + QString::fromUtf8(output);
}

S3rver::~S3rver() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished();
}

QString S3rver::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

}  // namespace qm::test
