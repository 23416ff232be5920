#pragma once

// The baseline the transfer benchmarks are held against: Debian's nginx taking the same uploads
// with PUT through its built-in WebDAV module, and Debian's curl sending them over one keep-alive
// connection. nginx runs from a configuration in a temporary folder, on 127.0.0.1 only.

#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace qm::bench {

// Runs curl to its end while the event loop (and so any server in this process) keeps turning;
// answers what it printed.
inline QByteArray runCurl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s")} + arguments);
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "failed: curl does not start\n");
        std::exit(1);
    }
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning) loop.exec();
    return process.readAllStandardOutput();
}

// Sends `source` to each URL in turn with one curl process (one connection for all of them) and
// answers how many were answered 2xx. `method` is POST for our server, PUT for nginx.
inline int uploadWithCurl(const QStringList& urls, const QString& source, const QString& configPath, const char* method) {
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) return 0;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (i) config.write("next\n");
        // Options end at "next", so every transfer names all of its own.
        config.write(QStringLiteral("url = \"%1\"\nupload-file = \"%2\"\nrequest = \"%3\"\nheader = \"Expect:\"\n"
                                    "insecure\noutput = \"/dev/null\"\nwrite-out = \"%{http_code}\\n\"\n")
                         .arg(urls[i], source, QString::fromLatin1(method))
                         .toUtf8());
    }
    config.close();
    const QList<QByteArray> codes = runCurl({QStringLiteral("-K"), configPath}).split('\n');
    int ok = 0;
    for (qsizetype i = 0; i < std::min(codes.size(), urls.size()); ++i) {
        if (codes[i].startsWith('2')) ++ok;
        else std::fprintf(stderr, "upload %lld of %lld answered %s\n", static_cast<long long>(i + 1),
                          static_cast<long long>(urls.size()), codes[i].constData());
    }
    return ok;
}

class NginxBaseline {
public:
    // Starts nginx on a free port of 127.0.0.1 with its files below `folder`; nothing when nginx
    // is not installed or does not start (the reason is printed).
    static std::unique_ptr<NginxBaseline> start(const QString& folder, bool https, const QByteArray& certificatePem,
                                                const QByteArray& privateKeyPem) {
        const QString binary = QStandardPaths::findExecutable(
            QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        if (binary.isEmpty()) {
            std::printf("nginx baseline: skipped, nginx is not installed (Debian: apt-get install nginx)\n");
            return nullptr;
        }
        QDir().mkpath(folder + QStringLiteral("/dav"));
        QDir().mkpath(folder + QStringLiteral("/body"));
        QDir().mkpath(folder + QStringLiteral("/logs"));
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();

        QString tls;
        if (https) {
            writeFile(folder + QStringLiteral("/cert.pem"), certificatePem);
            writeFile(folder + QStringLiteral("/key.pem"), privateKeyPem);
            tls = QStringLiteral(" ssl;\n    ssl_certificate %1/cert.pem;\n    ssl_certificate_key %1/key.pem").arg(folder);
        }
        // One worker, like our one server thread; root may only write the temporary folder as root.
        const QString config = QStringLiteral(
            "worker_processes 1;\n%1"
            "error_log %2/logs/error.log;\npid %2/nginx.pid;\n"
            "events { worker_connections 64; }\n"
            "http {\n  access_log off;\n  client_body_temp_path %2/body;\n  client_max_body_size 0;\n"
            "  server {\n    listen 127.0.0.1:%3%4;\n    root %2/dav;\n"
            "    location / { dav_methods PUT; create_full_put_path on; }\n  }\n}\n")
                                   .arg(::geteuid() == 0 ? QStringLiteral("user root root;\n") : QString(), folder)
                                   .arg(port)
                                   .arg(tls);
        writeFile(folder + QStringLiteral("/nginx.conf"), config.toUtf8());

        auto baseline = std::unique_ptr<NginxBaseline>(new NginxBaseline(folder, port, https));
        baseline->process_.start(binary, {QStringLiteral("-p"), folder, QStringLiteral("-c"), folder + QStringLiteral("/nginx.conf"),
                                          QStringLiteral("-e"), folder + QStringLiteral("/logs/error.log"),
                                          QStringLiteral("-g"), QStringLiteral("daemon off;")});
        if (!baseline->process_.waitForStarted() || !baseline->waitForPort()) {
            std::printf("nginx baseline: skipped, nginx did not start: %s\n",
                        qPrintable(QString::fromUtf8(baseline->process_.readAllStandardError()).trimmed()));
            return nullptr;
        }
        return baseline;
    }

    ~NginxBaseline() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }

    QString url(const QString& name) const {
        return QStringLiteral("%1://127.0.0.1:%2/%3").arg(https_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_).arg(name);
    }

    // The master process; its one worker is its child.
    qint64 processId() const { return process_.processId(); }

    // Resident KiB of the master and its worker together.
    qint64 residentKib() const {
        const qint64 master = processId();
        qint64 total = bench::residentKib(master);
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(master));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray& child : children.readAll().split(' '))
                if (const qint64 pid = child.trimmed().toLongLong(); pid > 0) total += bench::residentKib(pid);
        return total;
    }

    // Removes what the uploads left, so a big file does not stay on disk.
    void clear() const { QDir(folder_ + QStringLiteral("/dav")).removeRecursively(); QDir().mkpath(folder_ + QStringLiteral("/dav")); }

private:
    NginxBaseline(QString folder, quint16 port, bool https) : folder_(std::move(folder)), port_(port), https_(https) {}

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }

    bool waitForPort() {
        for (int i = 0; i < 100 && process_.state() == QProcess::Running; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port_);
            if (socket.waitForConnected(100)) return true;
            QThread::msleep(20);
        }
        return false;
    }

    QString folder_;
    quint16 port_;
    bool https_;
    QProcess process_;
};

}  // namespace qm::bench
