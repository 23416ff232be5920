#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;

namespace qm::test {

// An HTTP server that misbehaves in one way, for the bounds of the clients that talk to it. Each
// runs on the test's thread (pump the event loop while waiting) on the loopback address it is
// given, which should be its own.
class HostileHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        silent,   // reads the request and never answers; stops reading a body of over 1 MiB
        slow,     // answers 200 with `head` as the start of a long body, then one byte per `interval`
        endless,  // answers 200 with `head` and then `filler` for as long as the client reads
        cutShort, // answers 200 announcing more than `head`, sends `head` and closes the connection
        hangUp,   // closes the connection without a word at the first bytes it gets
        reset,    // resets the connection at the first bytes it gets
    };

    HostileHttpServer(Behaviour behaviour, const QString& address, QByteArray head = "{\"code\":0,\"msg\":\"",
                      QByteArray filler = "x", std::chrono::milliseconds interval = std::chrono::seconds(2));

    bool listening() const { return server_.isListening(); }
    QString url(const QString& path = QString()) const;
    int requests() const { return requests_; }
    qint64 bodyBytesWritten() const { return written_; }  // of answer bodies

private:
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket);
    void more(QTcpSocket* socket);

    const Behaviour behaviour_;
    const QByteArray head_;
    const QByteArray filler_;
    const std::chrono::milliseconds interval_;
    QTcpServer server_;
    int requests_ = 0;
    qint64 written_ = 0;
};

}  // namespace qm::test
