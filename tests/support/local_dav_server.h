#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qm::test {

// A WebDAV server program started from a configuration in a temporary folder, listening on a
// loopback address and a free port, serving one folder of that temporary folder, and stopped
// with its owner (or with the test program, should that crash). Started as root, the server
// serves as "nobody", who may write the served folder.
class LocalDavServer {
public:
    virtual ~LocalDavServer();
    LocalDavServer(const LocalDavServer&) = delete;
    LocalDavServer& operator=(const LocalDavServer&) = delete;

    bool running() const { return running_; }
    QString failure() const { return failure_; }
    quint16 port() const { return port_; }
    // The served folder on disk.
    QString dataPath() const { return root_.path() + u'/' + dataFolder_; }
    // Makes a folder under the served one that the server may write to; false when it cannot.
    bool makeFolder(const QString& path) const;
    // Puts a file under the served folder, making its folders.
    bool serve(const QString& path, const QByteArray& content) const;
    // Makes the folder `path` holding "free.txt" and a folder "stuck" whose file "kept.txt" the
    // server cannot remove, so deleting `path` fails part-way.
    bool makeStuckFolder(const QString& path);
    // Lets the stuck folders be removed again.
    void unstick();

protected:
    // `dataFolder` is the served folder's path in the temporary folder.
    LocalDavServer(QString dataFolder, const QHostAddress& address);

    QString root() const { return root_.path(); }
    QString host() const { return address_.toString(); }
    bool asRoot() const;
    // Makes the served folder and "run" (writable by the server), writes `files` (name in the
    // temporary folder, content) and starts the program; waits until it answers. On failure the
    // text names why, with the end of `log`.
    bool launch(const QString& program, const QStringList& arguments, const QList<std::pair<QString, QByteArray>>& files,
                const QString& log);

private:
    QTemporaryDir root_;
    QString dataFolder_;
    QHostAddress address_;
    QProcess process_;
    QStringList stuck_;
    quint16 port_ = 0;
    bool running_ = false;
    QString failure_;
};

}  // namespace qm::test
