#pragma once

#include "core/net/security_context.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace qm::test {

// A small HTTP/1.1 server for tests, plain or over TLS, on a loopback address. It runs on the
// test's thread (pump the event loop while waiting), keeps connections alive, records every
// request and answers with what the handler says; a handler answer of nullopt never answers.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query as sent
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
        QString clientCertificateFingerprint;  // SHA-256 of the client's certificate, "" without one
        int connection = 0;                    // index of the connection it came on
    };
    struct Response {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body = "{}";
        QList<QPair<QByteArray, QByteArray>> headers = {};  // further header lines
        QByteArray reason = {};  // the status line's reason phrase; empty: the usual English one
    };
    using Handler = std::function<std::optional<Response>(const Request&)>;

    struct Options {
        QHostAddress address = QHostAddress(QStringLiteral("127.0.0.1"));
        std::optional<StoredSecurityContext> tlsIdentity;  // serve HTTPS with this certificate
        bool silent = false;  // accept connections and never read or write
        quint16 port = 0;     // 0: any free port
    };

    TestHttpServer();
    explicit TestHttpServer(Options options, Handler handler = {});
    ~TestHttpServer() override;

    bool listening() const;
    quint16 port() const;
    QString address() const { return options_.address.toString(); }
    QString url(const QString& path = QString()) const;  // scheme://address:port + path

    const std::vector<Request>& requests() const { return requests_; }
    int connectionCount() const { return connections_; }
    void setHandler(Handler handler) { handler_ = std::move(handler); }

private:
    void onConnection(QTcpSocket* socket);
    void onReadable(QTcpSocket* socket, int connection);

    Options options_;
    Handler handler_;
    std::unique_ptr<QTcpServer> server_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    std::vector<Request> requests_;
    int connections_ = 0;
};

// A TLS identity made once per test program (key generation is slow under the sanitizers).
const StoredSecurityContext& sharedTestIdentity();

}  // namespace qm::test
