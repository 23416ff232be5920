#include "support/hostile_http_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace qm::test {
namespace {

constexpr qint64 kReadWhileSilent = 1024 * 1024;
// An endless answer goes at most this much every few milliseconds (some 13 MB/s): fast enough to
// pass any cap soon, without filling a disk when it is written to a file.
constexpr qint64 kEndlessPiece = 64 * 1024;
constexpr int kEndlessTickMs = 5;

}  // namespace

HostileHttpServer::HostileHttpServer(Behaviour behaviour, const QString& address, QByteArray head, QByteArray filler,
                                     std::chrono::milliseconds interval)
    : behaviour_(behaviour), head_(std::move(head)), filler_(std::move(filler)), interval_(interval) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server_.listen(QHostAddress(address), 0);
}

QString HostileHttpServer::url(const QString& path) const {
    return QStringLiteral("http://%1:%2%3").arg(server_.serverAddress().toString()).arg(server_.serverPort()).arg(path);
}

void HostileHttpServer::onReadable(QTcpSocket* socket) {
    if (behaviour_ == Behaviour::silent) {
        // Takes the start of what comes, then leaves the rest in the socket: a sender fills the
        // connection and stops.
        const qint64 taken = socket->property("taken").toLongLong();
        if (taken >= kReadWhileSilent) {
            socket->setReadBufferSize(1);
            return;
        }
        const QByteArray bytes = socket->read(kReadWhileSilent - taken);
        if (taken == 0 && !bytes.isEmpty()) ++requests_;
        socket->setProperty("taken", taken + bytes.size());
        return;
    }
    if (behaviour_ == Behaviour::hangUp || behaviour_ == Behaviour::reset) {
        // At the first bytes, whether a request or a TLS handshake.
        ++requests_;
        return answer(socket);
    }
    QByteArray seen = socket->property("seen").toByteArray() + socket->readAll();
    if (socket->property("answering").toBool()) return;
    if (!seen.contains("\r\n\r\n")) {
        socket->setProperty("seen", seen);
        return;
    }
    socket->setProperty("answering", true);
    ++requests_;
    answer(socket);
}

void HostileHttpServer::answer(QTcpSocket* socket) {
    if (behaviour_ == Behaviour::cutShort) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n" + head_);
        written_ += head_.size();
        socket->disconnectFromHost();  // once the head is out
        return;
    }
    if (behaviour_ == Behaviour::hangUp) {
        socket->disconnectFromHost();
        return;
    }
    if (behaviour_ == Behaviour::reset) {
        // Lingering for no time makes the close a reset.
        const linger abrupt{1, 0};
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
        socket->abort();
        return;
    }
    if (behaviour_ == Behaviour::slow) {
        // Announces far more than it will send in any test's time.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000000\r\n\r\n" + head_);
        written_ += head_.size();
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [this, socket] {
            written_ += socket->write(filler_.left(1));
        });
        drip->start(interval_);
        return;
    }
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + head_);
    written_ += head_.size();
    auto* flow = new QTimer(socket);
    connect(flow, &QTimer::timeout, socket, [this, socket] { more(socket); });
    flow->start(kEndlessTickMs);
}

void HostileHttpServer::more(QTcpSocket* socket) {
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > kEndlessPiece) return;
    written_ += socket->write(filler_.repeated(static_cast<qsizetype>(kEndlessPiece / filler_.size() + 1)));
}

}  // namespace qm::test
