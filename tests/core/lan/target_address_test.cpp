/*
 * Checks how target() builds the URL of a request to a peer that may have several addresses. With
 * more than one listed it calls the probe for one after another and takes the first that answers
 * true, falling back to the device's own ip; with one or none it gives the address without
 * probing. The fixture's probe records the order in `probed` and redirects the request to the test
 * server's real port, so `ports` has to be filled before resolve() is called on such a peer. The
 * last test checks probeIsConnect() by itself.
 */
#include "core/lan/target_address.h"

#include "core/net/dio_collection.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "support/test_http_server.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <map>

namespace qm {
namespace {

using test::TestHttpServer;

// Three peers' servers on loopback aliases; each answers is-connect as its mode says.
class TargetTest : public ::testing::Test {
protected:
    // An absent peer gets a server too, because its port has to be known; the server is then
    // destroyed so that the connection fails.
    enum class Mode { reachable, notConnected, absent };

    std::unique_ptr<TestHttpServer> serve(const char* address, Mode mode) {
        TestHttpServer::Options options;
        options.address = QHostAddress(QString::fromLatin1(address));
        const QByteArray body = mode == Mode::reachable ? R"({"is-connect":true})" : R"({"is-connect":false})";
        return std::make_unique<TestHttpServer>(options, [body](const TestHttpServer::Request&) {
            return TestHttpServer::Response{200, "application/json", body};
        });
    }

    // Each server listens on its own port; the peer's one port is taken from the first and the
    // others are reached through `portFor`, which the probe applies per address.
    QString resolve(ApiRoute route, const Device& device, std::optional<UrlQuery> query = std::nullopt) {
        std::optional<QString> address;
        const UrlProbe probe = [this](const QString& url, std::function<void(bool)> answered) {
            probed.append(QUrl(url).host());
            QUrl routed(url);
            routed.setPort(ports.at(routed.host()));
            probeIsConnect(*dio.probeClient, &receiver, routed.toString(), std::move(answered));
        };
        target(route, device, query, probe, [&](const QString& a) { address = a; });
        test::processEventsUntil([&] { return address.has_value(); }, 30000);
        return address.value_or(QStringLiteral("(none)"));
    }

    // Version 2.0 leads to the v2 path. The port stays 53317 in the result, since the redirection
    // touches just the probe's copy of the url.
    Device peer(QString ip, QStringList allIps) {
        Device d;
        d.ip = std::move(ip);
        d.version = QStringLiteral("2.0");
        d.port = 53317;
        d.allIps = std::move(allIps);
        return d;
    }

    QObject receiver;
    DioCollection dio = buildDioCollection(test::sharedTestIdentity(), CurlEngine::create(QStringLiteral("t")), {}, {});
    std::map<QString, int> ports;
    QStringList probed;
};

TEST_F(TargetTest, ProbesTheOwnAddressFirstThenTheOthersAndFallsBack) {
    struct Case {
        Mode a, b, c;
        const char* ip;
        std::vector<const char*> allIps;
        std::vector<const char*> probedOrder;
        const char* chosen;
    };
    const Case cases[] = {
        // ip B first, then A, then C; the first that answers wins.
        {Mode::notConnected, Mode::notConnected, Mode::reachable, "127.0.0.3", {"127.0.0.2", "127.0.0.3", "127.0.0.4"},
         {"127.0.0.3", "127.0.0.2", "127.0.0.4"}, "127.0.0.4"},
        {Mode::reachable, Mode::reachable, Mode::reachable, "127.0.0.3", {"127.0.0.2", "127.0.0.3", "127.0.0.4"},
         {"127.0.0.3"}, "127.0.0.3"},
        {Mode::reachable, Mode::absent, Mode::reachable, "127.0.0.3", {"127.0.0.2", "127.0.0.3", "127.0.0.4"},
         {"127.0.0.3", "127.0.0.2"}, "127.0.0.2"},
        // Nobody answers: the device's own ip.
        {Mode::notConnected, Mode::notConnected, Mode::notConnected, "127.0.0.3", {"127.0.0.2", "127.0.0.3", "127.0.0.4"},
         {"127.0.0.3", "127.0.0.2", "127.0.0.4"}, "127.0.0.3"},
        // The ip is not listed: the list's order, then the ip.
        {Mode::absent, Mode::notConnected, Mode::absent, "127.0.0.3", {"127.0.0.2", "127.0.0.3", "127.0.0.4"},
         {"127.0.0.3", "127.0.0.2", "127.0.0.4"}, "127.0.0.3"},
        {Mode::notConnected, Mode::notConnected, Mode::notConnected, "127.0.0.9", {"127.0.0.4", "127.0.0.2"},
         {"127.0.0.4", "127.0.0.2"}, "127.0.0.9"},
    };
    for (const Case& c : cases) {
        auto a = serve("127.0.0.2", c.a);
        auto b = serve("127.0.0.3", c.b);
        auto d = serve("127.0.0.4", c.c);
        ASSERT_TRUE(a->listening() && b->listening() && d->listening());
        // The ports are read while the three servers still exist; the absent ones are destroyed
        // right after.
        ports = {{a->address(), a->port()}, {b->address(), b->port()}, {d->address(), d->port()}};
        // An absent peer: nothing listens at its port any more.
        if (c.a == Mode::absent) a.reset();
        if (c.b == Mode::absent) b.reset();
        if (c.c == Mode::absent) d.reset();
        probed.clear();
        QStringList all;
        for (const char* ip : c.allIps) all.append(QString::fromLatin1(ip));
        const QString address = resolve(ApiRoute::directMessage, peer(QString::fromLatin1(c.ip), all));
        QStringList expectedOrder;
        for (const char* ip : c.probedOrder) expectedOrder.append(QString::fromLatin1(ip));
        EXPECT_EQ(probed.join(u' ').toStdString(), expectedOrder.join(u' ').toStdString());
        EXPECT_EQ(address.toStdString(), QStringLiteral("http://%1:53317/api/parcelnet/v2/direct-message").arg(QString::fromLatin1(c.chosen)).toStdString());
    }
}

TEST_F(TargetTest, ASingleOrNoAddressListIsUsedWithoutProbingAndTheQueryTravelsAlong) {
    // The single listed address differs from the ip and is still not used: the list matters only
    // once there is a choice.
    EXPECT_EQ(resolve(ApiRoute::cancel, peer(QStringLiteral("10.0.0.2"), {QStringLiteral("10.0.0.5")})),
              QStringLiteral("http://10.0.0.2:53317/api/parcelnet/v2/cancel"));
    Device legacy = peer(QStringLiteral("10.0.0.2"), {});
    // No list at all, unlike an empty one: allIps is an optional. Version 1.0 changes the path to
    // v1 and its last part from upload to send, and https changes the scheme.
    legacy.allIps.reset();
    legacy.version = QStringLiteral("1.0");
    legacy.https = true;
    const UrlQuery query{{QStringLiteral("sessionId"), QStringLiteral("S")}};
    EXPECT_EQ(resolve(ApiRoute::upload, legacy, query), QStringLiteral("https://10.0.0.2:53317/api/parcelnet/v1/send?sessionId=S"));
    EXPECT_TRUE(probed.isEmpty());

    // Several addresses: the probe carries the request's query.
    const auto server = serve("127.0.0.2", Mode::reachable);
    ports = {{server->address(), server->port()}};
    resolve(ApiRoute::cancel, peer(QStringLiteral("127.0.0.2"), {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")}), query);
    ASSERT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(server->requests()[0].target, "/api/parcelnet/v2/is-connect?sessionId=S");
    EXPECT_EQ(server->requests()[0].method, "POST");
}

TEST_F(TargetTest, OnlyATrueIsConnectCountsAsAnAnswer) {
    struct Case {
        int status;
        QByteArray body;
        bool answered;
    };
    // Just status 200 with an object whose is-connect is true counts. The same body under 500 does
    // not, nor does an array or text that is not JSON.
    const Case cases[] = {{200, R"({"is-connect":true})", true}, {200, R"({"is-connect":false})", false},
                          {200, R"({"other":true})", false},      {200, R"([true])", false},
                          {200, "not json", false},               {500, R"({"is-connect":true})", false}};
    for (const Case& c : cases) {
        TestHttpServer server({}, [&](const auto&) { return TestHttpServer::Response{c.status, "application/json", c.body}; });
        std::optional<bool> answered;
        probeIsConnect(*dio.probeClient, &receiver, server.url(QStringLiteral("/api/parcelnet/v2/is-connect")),
                       [&](bool a) { answered = a; });
        // Failures have to call back too, with false; without that target() would wait and not try
        // the next address.
        ASSERT_TRUE(test::processEventsUntil([&] { return answered.has_value(); }));
        EXPECT_EQ(*answered, c.answered) << c.body.toStdString();
    }
}

}  // namespace
}  // namespace qm
