/*
 * Tests how a second start asks the running program to show itself: the URL it builds and the
 * status it returns for a success, a refusal, silence, a closed port and a TLS connection.
 * FakeInstance listens on a free loopback port in the same thread and records what it receives.
 * The request waits in a local event loop, so the fake's handlers run inside
 * askRunningInstanceToShow, and what they recorded can be read as soon as it returns.
 */
#include "app/single_instance.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gmock/gmock.h>


namespace qm {
namespace {

using ::testing::HasSubstr;

// A stand-in for the first instance, served by the local event loop the request waits in: answers every request with `status`, or never answers.
class FakeInstance {
public:
    FakeInstance(std::optional<int> status, std::optional<StoredSecurityContext> tls) : status_(status) {
        if (tls) {
            // Owned by owner_, as is the plain server below; the sockets a server hands out are
            // its children, so everything goes with the fake.
            auto* server = new QSslServer(&owner_);
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(QSslCertificate(tls->certificate.toUtf8()));
            config.setPrivateKey(QSslKey(tls->privateKey.toUtf8(), QSsl::Rsa));
            // QueryPeer asks the client for a certificate without insisting on a valid one. A
            // client that sends none therefore shows up in sawClientCertificate_ and not as a
            // failed handshake.
            config.setPeerVerifyMode(QSslSocket::QueryPeer);
            server->setSslConfiguration(config);
            server_ = server;
        } else {
            server_ = new QTcpServer(&owner_);
        }
        // This signal comes once a connection is in the queue, which for QSslServer is after the
        // TLS handshake, so accept finds a socket ready for use.
        QObject::connect(server_, &QTcpServer::pendingConnectionAvailable, server_, [this] { accept(); });
        server_->listen(QHostAddress::LocalHost, 0);
    }

    qint64 port() const { return server_->serverPort(); }
    const QByteArray& requestHead() const { return head_; }
    bool sawClientCertificate() const { return sawClientCertificate_; }

private:
    void accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The request may arrive in pieces, so they are gathered until the blank line that
                // ends the head. With no status set the socket stays open and silent, which leaves
                // the client to its own bounds.
                head_ += socket->readAll();
                if (auto* ssl = qobject_cast<QSslSocket*>(socket); ssl && !ssl->peerCertificate().isNull())
                    sawClientCertificate_ = true;
                if (!head_.contains("\r\n\r\n") || !status_) return;
                socket->write("HTTP/1.1 " + QByteArray::number(*status_) +
                              " X\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
                // disconnectFromHost closes only after the written answer has gone out.
                socket->disconnectFromHost();
            });
        }
    }

    std::optional<int> status_;
    QObject owner_;
    QTcpServer* server_ = nullptr;
    QByteArray head_;
    bool sawClientCertificate_ = false;
};


TEST(SingleInstance, ShowUrlCarriesTheToken) {
    EXPECT_EQ(showUrl({53317, false, QStringLiteral("t-1"), {}}),
              QStringLiteral("http://127.0.0.1:53317/api/parcelnet/v2/show?token=t-1"));
    EXPECT_EQ(showUrl({1234, true, QStringLiteral("abc"), {}}),
              QStringLiteral("https://127.0.0.1:1234/api/parcelnet/v2/show?token=abc"));
}

// Whether `message` is the error of a request that one of its bounds ended.
bool endedByABound(const QString& message) {
    // One fragment each for the bound on connecting, on the whole request and on idle time. They
    // have to follow the wording of the request's error messages.
    return message.contains(u"could not be reached within") || message.contains(u"within the limit of") ||
           message.contains(u"no data moved");
}

TEST(SingleInstance, OnlyASuccessAnswerCounts) {
    const struct {
        std::optional<int> status;
        bool ok;
        const char* error;
    } cases[] = {
        {200, true, ""},
        {204, true, ""},
        {403, false, "403"},
        {500, false, "500"},
        {std::nullopt, false, nullptr},  // connected, never answered: a bound ends it
    };
    for (const auto& c : cases) {
        FakeInstance instance(c.status, std::nullopt);
        const Status status = askRunningInstanceToShow({instance.port(), false, QStringLiteral("tok"), {}});
        EXPECT_EQ(status.ok(), c.ok) << (c.error ? c.error : "a bound");
        // A success has no error to look at. For a failure, a text in error must appear in the
        // message, such as 403; a null pointer means that a bound has to be named instead.
        if (!c.ok && c.error) {
            EXPECT_THAT(status.error().message.toStdString(), HasSubstr(c.error));
        } else if (!c.ok) {
            EXPECT_TRUE(endedByABound(status.error().message)) << status.error().message.toStdString();
        }
        // Checked for the unanswered case too: it shows that the request did arrive, so the
        // failure there comes from the missing answer.
        EXPECT_THAT(instance.requestHead().toStdString(), HasSubstr("POST /api/parcelnet/v2/show?token=tok HTTP/1.1\r\n"));
    }
}

TEST(SingleInstance, NobodyListening) {
    quint16 freePort = 0;
    {
        // The probe finds a free port and gives it up at the end of this block, so the request
        // goes to a port where nothing listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    const Status status = askRunningInstanceToShow({freePort, false, QStringLiteral("tok"), {}});
    ASSERT_FALSE(status.ok());
    EXPECT_FALSE(status.error().message.isEmpty());
}

TEST(SingleInstance, OverHttpsWithThisDevicesIdentity) {
    // The two ends get identities of their own, so the request has to succeed although the
    // server's certificate is not the client's.
    const Result<StoredSecurityContext> serverIdentity = generateSecurityContext();
    const Result<StoredSecurityContext> clientIdentity = generateSecurityContext();
    ASSERT_TRUE(serverIdentity.ok() && clientIdentity.ok());
    FakeInstance instance(200, *serverIdentity);
    const ShowRequest request{instance.port(), true, QStringLiteral("secret"), *clientIdentity};
    // A second start gives the first 100 ms to connect, the TLS handshake included; on a loaded
    // machine the handshake can take longer, so only a time-out is asked again.
    const auto timedOut = [](const Status& s) { return !s.ok() && endedByABound(s.error().message); };
    Status status = askRunningInstanceToShow(request);
    // With the first request above, this makes ten attempts at most. Any failure other than a
    // time-out ends the loop at once and fails the test.
    for (int tries = 1; tries < 10 && timedOut(status); ++tries) status = askRunningInstanceToShow(request);
    EXPECT_TRUE(status.ok()) << status.error().message.toStdString();
    EXPECT_TRUE(instance.sawClientCertificate());
    EXPECT_THAT(instance.requestHead().toStdString(), HasSubstr("POST /api/parcelnet/v2/show?token=secret "));
}

}  // namespace
}  // namespace qm
