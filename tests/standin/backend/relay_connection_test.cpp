// The messaging client against relays that stop answering: each wait ends within its bound, and
// the client comes back once the relay answers again. Every relay has a loopback address of its own.
#include "core/cloud/relay_im_client.h"
#include "standin/relay_server.h"
#include "support/event_loop.h"
#include "support/test_authority.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Bounds a loaded machine keeps with room to spare where a test needs the relay reached; each
// test shortens the one it is about.
constexpr std::chrono::milliseconds kPingInterval = 1000ms;
constexpr std::size_t kLargestFrame = 64 * 1024;

WebSocketClientConfig boundedRelay(const QString& address, quint16 port) {
    WebSocketClientConfig config;
    config.url = QStringLiteral("wss://%1:%2").arg(address).arg(port);
    config.trustedCaPem = sharedTestAuthority().authorityPem;
    config.connectTimeout = 10s;
    config.pingInterval = kPingInterval;
    config.largestFrame = kLargestFrame;
    return config;
}

RelayTiming quickTiming(std::chrono::milliseconds answerTimeout = 15s) {
    RelayTiming timing;
    timing.answerTimeout = answerTimeout;
    timing.reconnect = RetryBackoff{100ms, 400ms};
    return timing;
}

// Starts the stand-in's relay on `address`; every signature passes, the check runs on `handlers`' thread.
std::unique_ptr<standin::RelayServer> startRelay(const QString& address, QObject* handlers) {
    const TestAuthority& authority = sharedTestAuthority();
    auto relay = standin::RelayServer::start(address, 0, TlsIdentityPem{authority.serverKeyPem, authority.serverCertificatePem},
                                             [](const QString&, const QString&) { return true; }, handlers);
    if (!relay.ok()) {
        ADD_FAILURE() << relay.error().message.toStdString();
        return nullptr;
    }
    return std::move(relay).value();
}

// Passes bytes between clients and a relay until `freeze`: the connections open then stay open
// and carry nothing either way from that moment, as when the way to a peer is lost without a
// close (a half-open connection). Later connections pass again.
class FreezingProxy {
public:
    FreezingProxy(const QString& address, QHostAddress targetAddress, quint16 target)
        : targetAddress_(std::move(targetAddress)), target_(target) {
        if (!server_.listen(QHostAddress(address), 0)) ADD_FAILURE() << server_.errorString().toStdString();
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) pass(client);
        });
    }
    ~FreezingProxy() { *frozen_ = true; }

    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }
    void freeze() {
        *frozen_ = true;
        frozen_ = std::make_shared<bool>(false);
    }

private:
    void pass(QTcpSocket* client) {
        ++connections_;
        auto* relay = new QTcpSocket(client);
        const std::shared_ptr<bool> frozen = frozen_;
        const auto forward = [frozen](QTcpSocket* from, QTcpSocket* to) {
            if (*frozen || to->state() != QAbstractSocket::ConnectedState) return;
            to->write(from->readAll());
        };
        QObject::connect(client, &QTcpSocket::readyRead, client, [=] { forward(client, relay); });
        QObject::connect(relay, &QTcpSocket::readyRead, client, [=] { forward(relay, client); });
        QObject::connect(relay, &QTcpSocket::connected, client, [=] { forward(client, relay); });
        QObject::connect(client, &QTcpSocket::disconnected, client, [=] {
            if (!*frozen) relay->disconnectFromHost();
        });
        QObject::connect(relay, &QTcpSocket::disconnected, client, [=] {
            if (!*frozen) client->disconnectFromHost();
        });
        relay->connectToHost(targetAddress_, target_);
    }

    QTcpServer server_;
    QHostAddress targetAddress_;
    quint16 target_;
    std::shared_ptr<bool> frozen_ = std::make_shared<bool>(false);
    int connections_ = 0;
};

class RelayConnectionBounds : public ::testing::Test {
protected:
    // Logs in and waits for the answer, which must come within the login's bound.
    std::optional<ImResult> logIn(RelayImClient& client) {
        std::optional<ImResult> loggedIn;
        client.login(QStringLiteral("1-sp_desk"), QStringLiteral("sig"), [&loggedIn](const ImResult& result) { loggedIn = result; });
        processEventsUntil([&] { return loggedIn.has_value(); }, 20000);
        return loggedIn;
    }

    // Whether a notice the relay sends again and again reaches the client within `withinMs`.
    static bool noticeArrives(standin::RelayServer& relay, const QStringList& received, const QString& notice, int withinMs) {
        QTimer resend;  // delivered only once the device is logged in again
        QObject::connect(&resend, &QTimer::timeout, [&] { relay.sendFromBackend(QStringLiteral("1-sp_desk"), notice); });
        resend.start(100);
        return processEventsUntil([&] { return received.contains(notice); }, withinMs);
    }

    ImConnectionListener countingListener() {
        ImConnectionListener listener;
        listener.onConnecting = [this] { ++connecting_; };
        listener.onConnectFailed = [this](int, const QString& error) { failures_ << error; };
        return listener;
    }

    int connecting_ = 0;
    QStringList failures_;
};

TEST_F(RelayConnectionBounds, ALoginEndsWithinItsBoundWhenTheRelayNeverAnswersAndIsTriedAgain) {
    // A relay that takes connections and says nothing, and one that opens the WebSocket and
    // answers pings but never the login (its backend hangs).
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.81")), 0));
    std::unique_ptr<standin::RelayServer> relay;  // goes last: what was posted to the backend holds its sessions
    QThread hungThread;  // never started: nothing posted to it runs
    QObject hungBackend;
    hungBackend.moveToThread(&hungThread);
    relay = startRelay(QStringLiteral("127.0.0.82"), &hungBackend);
    ASSERT_TRUE(relay);

    struct Case {
        const char* name;
        QString address;
        quint16 port;
        std::chrono::milliseconds connectTimeout;
        std::chrono::milliseconds answerTimeout;
        const char* reason;
    };
    const Case cases[] = {
        {"a silent relay", QStringLiteral("127.0.0.81"), silent.serverPort(), 500ms, 15s, "no connection within 500 ms"},
        {"a relay that never answers the login", QStringLiteral("127.0.0.82"), relay->port(), 10s, 1500ms,
         "the relay answered no request within 1500 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connecting_ = 0;
        WebSocketClientConfig config = boundedRelay(c.address, c.port);
        config.connectTimeout = c.connectTimeout;
        RelayImClient client(config, quickTiming(c.answerTimeout));
        ASSERT_TRUE(client.initSDK(QStringLiteral("1400000001"), countingListener()).ok());
        const std::optional<ImResult> loggedIn = logIn(client);
        ASSERT_TRUE(loggedIn.has_value()) << "the login holds on";
        EXPECT_EQ(loggedIn->code, RelayImClient::kConnectionFailed);
        EXPECT_EQ(loggedIn->desc, QString::fromLatin1(c.reason));
        EXPECT_TRUE(processEventsUntil([&] { return connecting_ >= 2; })) << "the login is tried again";

        std::optional<ImResult> loggedOut;
        client.logout([&loggedOut](const ImResult& result) { loggedOut = result; });
        ASSERT_TRUE(processEventsUntil([&] { return loggedOut.has_value(); }));
        const int triedBeforeLogout = connecting_;
        processEventsUntil([] { return false; }, 1000);  // more than the longest retry delay
        EXPECT_EQ(connecting_, triedBeforeLogout) << "a logged-out client stays away";
    }
}

TEST_F(RelayConnectionBounds, AHalfOpenConnectionIsFoundByItsPingsAndReplacedByANewLogin) {
    QObject handlers;
    const std::unique_ptr<standin::RelayServer> relay = startRelay(QStringLiteral("127.0.0.83"), &handlers);
    ASSERT_TRUE(relay);
    FreezingProxy proxy(QStringLiteral("127.0.0.84"), QHostAddress(QStringLiteral("127.0.0.83")), relay->port());
    RelayImClient client(boundedRelay(QStringLiteral("127.0.0.84"), proxy.port()), quickTiming());
    ASSERT_TRUE(client.initSDK(QStringLiteral("1400000001"), countingListener()).ok());
    QStringList received;
    client.addAdvancedMsgListener([&](const ImMessage& message) { received << message.customData.value_or(QString()); });
    const std::optional<ImResult> loggedIn = logIn(client);
    ASSERT_TRUE(loggedIn.has_value() && loggedIn->ok()) << (loggedIn ? loggedIn->desc.toStdString() : "no answer");
    ASSERT_TRUE(noticeArrives(*relay, received, QStringLiteral("before"), 10000));

    // Pings keep a quiet connection that works: nothing is lost over many ping intervals.
    processEventsUntil([] { return false; }, 4 * static_cast<int>(kPingInterval.count()));
    EXPECT_EQ(proxy.connections(), 1);

    proxy.freeze();
    EXPECT_TRUE(noticeArrives(*relay, received, QStringLiteral("after"), 25000))
        << "the frozen connection was never given up";
    EXPECT_EQ(proxy.connections(), 2);
}

TEST_F(RelayConnectionBounds, AFrameOverTheCapEndsTheConnectionAndTheClientComesBack) {
    QObject handlers;
    const std::unique_ptr<standin::RelayServer> relay = startRelay(QStringLiteral("127.0.0.85"), &handlers);
    ASSERT_TRUE(relay);
    RelayImClient client(boundedRelay(QStringLiteral("127.0.0.85"), relay->port()), quickTiming());
    ASSERT_TRUE(client.initSDK(QStringLiteral("1400000001"), countingListener()).ok());
    QStringList received;
    client.addAdvancedMsgListener([&](const ImMessage& message) { received << message.customData.value_or(QString()); });
    const std::optional<ImResult> loggedIn = logIn(client);
    ASSERT_TRUE(loggedIn.has_value() && loggedIn->ok());

    const QString large(static_cast<qsizetype>(kLargestFrame), QLatin1Char('x'));
    relay->sendFromBackend(QStringLiteral("1-sp_desk"), large);
    ASSERT_TRUE(processEventsUntil([&] { return connecting_ >= 2; })) << "the connection is given up";
    EXPECT_TRUE(noticeArrives(*relay, received, QStringLiteral("small"), 10000));
    EXPECT_FALSE(received.contains(large));
}

}  // namespace
}  // namespace qm::test
