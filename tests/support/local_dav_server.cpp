/*
 * Prepares a temporary folder, runs a server program on it and stops that program again. A derived
 * constructor calls launch() once, which sets up folders and permissions, starts the process and
 * polls its port; the outcome is kept for running() and failure(). Tests then fill the served
 * folder directly on disk, and the destructor ends the process before the folder is removed.
 */
#include "support/local_dav_server.h"

#include "support/event_loop.h"
#include "support/free_port.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace qm::test {
namespace {

// Qt's permission flags take one hexadecimal digit each for owner, user, group and other, so
// 0x7777 is read, write and execute for all four.
const QFile::Permissions kEveryone = QFile::Permissions(0x7777);
const QFile::Permissions kReadOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                     QFile::ReadOther | QFile::ExeOther;

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString endOf(const QString& path) {
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly)) return QStringLiteral("(no log)");
    return QString::fromUtf8(log.readAll().right(2000));
}

}  // namespace

LocalDavServer::LocalDavServer(QString dataFolder, const QHostAddress& address)
    : dataFolder_(std::move(dataFolder)), address_(address), port_(freePort(address)) {}

LocalDavServer::~LocalDavServer() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished(5000);
    }
    // The temporary folder goes only when everything in it may be removed.
    unstick();
}

// The list is emptied as it is read, so a second call, such as the destructor's after a test's
// own, does nothing.
void LocalDavServer::unstick() {
    for (const QString& folder : std::exchange(stuck_, {})) QFile::setPermissions(folder, kEveryone);
}

bool LocalDavServer::asRoot() const { return geteuid() == 0; }

bool LocalDavServer::makeFolder(const QString& path) const {
    QString folder = dataPath();
    // Each level is opened up in turn: "/a/b" makes and opens "a", then "a/b".
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
        folder += u'/' + segment;
        if (!QDir().mkpath(folder)) return false;
        // Started as root, the server writes as another user.
        QFile::setPermissions(folder, kEveryone);
    }
    return true;
}

// The path must begin with a slash, as it is appended to dataPath() unchanged: "/a/b.txt" makes
// the folder "/a" first, while "/b.txt" needs none.
bool LocalDavServer::serve(const QString& path, const QByteArray& content) const {
    if (!makeFolder(path.left(path.lastIndexOf(u'/')))) return false;
    const QString file = dataPath() + path;
    return writeFile(file, content) && QFile::setPermissions(file, QFile::Permissions(0x6666));
}

// Removing a file takes write permission on its folder, so closing "stuck" protects kept.txt while
// free.txt can still go. Both files are written first, because an ordinary user could not add one
// to the closed folder.
bool LocalDavServer::makeStuckFolder(const QString& path) {
    const QString stuck = path + QStringLiteral("/stuck");
    if (!serve(path + QStringLiteral("/free.txt"), "free") || !serve(stuck + QStringLiteral("/kept.txt"), "kept"))
        return false;
    // Its owner alone may change it, and the server serves as another user (as root) or may not
    // write it (as the same user).
    stuck_.append(dataPath() + stuck);
    return QFile::setPermissions(dataPath() + stuck, kReadOnly);
}

bool LocalDavServer::launch(const QString& program, const QStringList& arguments,
                            const QList<std::pair<QString, QByteArray>>& files, const QString& log) {
    const QString base = root_.path();
    bool prepared = root_.isValid() && port_ != 0 && QDir(base).mkpath(QStringLiteral("run")) && QDir().mkpath(dataPath());
    for (const auto& [name, content] : files) prepared = prepared && writeFile(base + u'/' + name, content);
    if (!prepared) {
        failure_ = QStringLiteral("cannot prepare the server folder");
        return false;
    }
    // QTemporaryDir makes its folder for the owner alone; a server running as another user must be
    // able to pass through it.
    QFile::setPermissions(base, kReadOnly | QFile::WriteOwner);
    QFile::setPermissions(base + QStringLiteral("/run"), kEveryone);
    QFile::setPermissions(dataPath(), kEveryone);

    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // A test that crashes must not leave its server running (holding its port and whatever the
    // test program had open): the server ends with it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(program, arguments);
    if (!process_.waitForStarted(30000)) {
        failure_ = program + QStringLiteral(" does not start: ") + process_.errorString();
        return false;
    }
    // A started process may not be listening yet, so a fresh socket tries the port, up to 200 ms
    // each time, for about 30 seconds. A TCP connection is enough; no request is sent.
    running_ = processEventsUntil(
        [this] {
            QTcpSocket probe;
            probe.connectToHost(address_, port_);
            return probe.waitForConnected(200);
        },
        30000);
    if (!running_) failure_ = program + QStringLiteral(" does not answer: ") + endOf(base + u'/' + log);
    return running_;
}

}  // namespace qm::test
