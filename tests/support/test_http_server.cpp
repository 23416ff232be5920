/*
 * Accepts connections on a QTcpServer or QSslServer and turns their bytes into recorded requests
 * and handler answers, all in callbacks from the event loop. onConnection numbers a new socket and
 * wires it up; onReadable gathers its bytes in buffers_, cuts off complete requests, stores each
 * in requests_ and writes what the handler returns. A silent server stops after the numbering, so
 * its connections are counted but yield no requests.
 */
#include "support/test_http_server.h"

#include <QCryptographicHash>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace qm::test {
namespace {

// Used when a response brings no reason of its own. A code outside the list, such as the 207 of a
// WebDAV answer, gets the word "Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

const StoredSecurityContext& sharedTestIdentity() {
    static const StoredSecurityContext identity = generateSecurityContext().value();
    return identity;
}

TestHttpServer::TestHttpServer() : TestHttpServer(Options{}) {}

TestHttpServer::TestHttpServer(Options options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {
    // An empty handler is replaced by one giving the default Response, status 200 with "{}" as
    // JSON, because calling an empty std::function would throw.
    if (!handler_) handler_ = [](const Request&) { return Response{}; };
    // A silent server is a plain QTcpServer even when it has an identity: the client's TLS
    // handshake then gets no reply, while url() still says https.
    if (options_.tlsIdentity && !options_.silent) {
        auto tls = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(options_.tlsIdentity->certificate.toUtf8(), QSsl::Pem));
        config.setPrivateKey(QSslKey(options_.tlsIdentity->privateKey.toUtf8(), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey));
        // QueryPeer asks the client for a certificate but also accepts a connection without a
        // valid one. onReadable can then report the fingerprint of whatever was presented.
        config.setPeerVerifyMode(QSslSocket::QueryPeer);
        tls->setSslConfiguration(config);
        server_ = std::move(tls);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    // Several connections may be waiting when the slot runs, so it empties the queue instead of
    // taking one.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) onConnection(socket);
    });
    server_->setListenBacklogSize(512);  // a burst of connections is not dropped
    server_->setMaxPendingConnections(512);
    // A failure to listen is not reported here; listening() tells. With port 0 the system picks
    // the port, and port() returns the picked one.
    server_->listen(options_.address, options_.port);
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::listening() const { return server_->isListening(); }
quint16 TestHttpServer::port() const { return server_->serverPort(); }

// The path is filled in last, because a percent escape in it, such as "%20", would look like a
// place marker to a later arg() call.
QString TestHttpServer::url(const QString& path) const {
    return QStringLiteral("%1://%2:%3%4")
        .arg(options_.tlsIdentity ? QStringLiteral("https") : QStringLiteral("http"), address())
        .arg(port())
        .arg(path);
}

void TestHttpServer::onConnection(QTcpSocket* socket) {
    // The sockets belong to this object instead of server_. Those of a silent server have no
    // deleteLater connection and live until this object is destroyed.
    socket->setParent(this);
    const int connection = connections_++;
    if (options_.silent) {
        socket->setReadBufferSize(1);  // read nothing more, so the peer's sending stalls
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection] { onReadable(socket, connection); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void TestHttpServer::onReadable(QTcpSocket* socket, int connection) {
    // Kept per socket between calls, since TCP may deliver a request in pieces.
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    // One read may also bring several requests, so the loop goes on until the buffer holds no
    // complete one.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        Request request;
        // Splitting at '\n' leaves the '\r' on each line for trimmed() to remove. value() gives an
        // empty array for a missing part, so a malformed request line does not index past the end.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // The lower-case key is what lets the content-length lookup below match any spelling.
            // A repeated header keeps its last value.
            if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // For "POST /a HTTP/1.1", "Content-Length: 2" and the body "{}", headerEnd is 35, so 35 +
        // 4 + 2 = 41 bytes are needed. With fewer, the buffer stays untouched and the headers are
        // parsed again when more arrives.
        if (buffer.size() < headerEnd + 4 + length) return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        request.connection = connection;
        if (auto* tls = qobject_cast<QSslSocket*>(socket); tls && !tls->peerCertificate().isNull()) {
            request.clientCertificateFingerprint = QString::fromLatin1(
                QCryptographicHash::hash(tls->peerCertificate().toDer(), QCryptographicHash::Sha256).toHex().toUpper());
        }
        // Recorded before the handler runs, so a handler reading requests() finds the current
        // request last, and unanswered ones are kept too.
        requests_.push_back(request);
        const std::optional<Response> response = handler_(request);
        // The connection stays open, and later requests on it are still read.
        if (!response) continue;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(response->status) + ' ' +
                            (response->reason.isEmpty() ? reasonPhrase(response->status) : response->reason) +
                            "\r\nContent-Type: " + response->contentType +
                            "\r\nContent-Length: " + QByteArray::number(response->body.size()) + "\r\n";
        // These lines are added after the two above and replace neither of them.
        for (const auto& [name, value] : response->headers) answer += name + ": " + value + "\r\n";
        answer += "\r\n" + response->body;
        socket->write(answer);
    }
}

}  // namespace qm::test
