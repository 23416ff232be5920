#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qm::test {

// Debian's Apache with mod_dav on 127.0.0.1 and a free port, serving one folder under several
// locations: /digest and /basic ask for those schemes, /open asks for none, /slow sends at most
// 64 KiB/s, /nodav has no WebDAV (uploads there answer 405), /readonly forbids changes (403),
// /moved redirects to /basic and /away to the same server under another host name.
class ApacheDav {
public:
    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "s3cret ü";

    ApacheDav();
    ~ApacheDav();
    ApacheDav(const ApacheDav&) = delete;
    ApacheDav& operator=(const ApacheDav&) = delete;

    bool running() const { return running_; }
    QString failure() const { return failure_; }
    quint16 port() const { return port_; }
    // The address of a location, with a trailing "/": url("digest") is http://127.0.0.1:P/digest/.
    QString url(const QString& location) const;
    // The served folder on disk.
    QString dataPath() const;
    // Makes a folder under the served one that the server may write to; false when it cannot.
    bool makeFolder(const QString& path) const;
    // Puts a file under the served folder, making its folders.
    bool serve(const QString& path, const QByteArray& content) const;

private:
    bool start();

    QTemporaryDir root_;
    QProcess process_;
    quint16 port_ = 0;
    bool running_ = false;
    QString failure_;
};

}  // namespace qm::test
