#include "core/lan/lan_probes.h"
#include "core/net/security_context.h"
#include "core/net/http_server.h"
#include "support/event_loop.h"
#include "support/free_port.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::processEventsUntil;

class LanProbesTest : public testing::Test {
protected:
    void SetUp() override {
        const StoredSecurityContext identity = generateSecurityContext().value();
        dio_ = buildDioCollection(identity, CurlEngine::create(QStringLiteral("probes")), {}, {});
        // The context holds a pointer into the fixture, so dio_ has to outlive its use.
        context_.dio = &dio_;
        context_.discoveryLog = [this](const QString& line) { log_ << line; };
        port_ = test::freePort();
        auto router = std::make_shared<HttpRouter>();
        // The handler reads status_ and answer_ when a request arrives, so a test can change the
        // reply without restarting the server.
        router->post(apiRouteV2(ApiRoute::isConnect), [this](const auto& ex) {
            ++probes_;
            ex->respond(HttpResponse{status_, {{"content-type", "application/json"}}, answer_});
        });
        HttpServerConfig config;
        config.address = QStringLiteral("127.0.0.2");
        config.port = port_;
        server_ = HttpServer::start(config, router, QCoreApplication::instance()).value();
    }

    // Runs one probe to its end and returns the outcome. It gives false if the callback hasn't run
    // by the time waiting stops.
    bool probeUrl(const QString& address) {
        std::optional<bool> result;
        isUrlConnect(context_, targetRaw(ApiRoute::isConnect, address, port_, false), true, QCoreApplication::instance(),
                     [&](bool ok) { result = ok; });
        processEventsUntil([&] { return result.has_value(); });
        return result.value_or(false);
    }

    // Builds a peer on the test server's port. Without allIps the only address to try is ip.
    Device peer(const QString& ip, std::optional<QStringList> allIps = std::nullopt) const {
        Device device;
        device.ip = ip;
        device.port = port_;
        device.version = QStringLiteral("2.0");
        device.alias = QStringLiteral("Peer");
        device.allIps = std::move(allIps);
        return device;
    }

    DioCollection dio_;
    ProbeContext context_;
    QStringList log_;
    quint16 port_ = 0;
    int status_ = 200;
    QByteArray answer_ = R"({"is-connect":true})";
    int probes_ = 0;
    std::unique_ptr<HttpServer> server_;
};

TEST_F(LanProbesTest, AProbeCountsOnlyAnExplicitYes) {
    // A valid JSON object that doesn't say true is a quiet no; the string "true" doesn't count
    // either. A reply that is no object, an error status or a failed connection is also a no, but
    // leaves a log line.
    const struct {
        int status;
        QByteArray answer;
        QString address;
        bool reachable;
        bool logged;
    } cases[] = {
        {200, R"({"is-connect":true})", QStringLiteral("127.0.0.2"), true, false},
        {200, R"({"is-connect":false})", QStringLiteral("127.0.0.2"), false, false},
        {200, R"({"other":true})", QStringLiteral("127.0.0.2"), false, false},
        {200, R"({"is-connect":"true"})", QStringLiteral("127.0.0.2"), false, false},
        {200, R"([true])", QStringLiteral("127.0.0.2"), false, true},
        {500, R"({"is-connect":true})", QStringLiteral("127.0.0.2"), false, true},
        {200, R"({"is-connect":true})", QStringLiteral("127.0.0.3"), false, true},  // nobody listens
    };
    for (const auto& c : cases) {
        status_ = c.status;
        answer_ = c.answer;
        log_.clear();
        EXPECT_EQ(probeUrl(c.address), c.reachable) << c.answer.toStdString() << " " << c.status;
        EXPECT_EQ(!log_.isEmpty(), c.logged) << c.answer.toStdString() << " " << c.status;
        if (c.logged) {
            EXPECT_TRUE(log_.first().startsWith(QStringLiteral("[RESPONSE/UDP] send is-connect http://") + c.address));
        }
    }
}

TEST_F(LanProbesTest, DevicesAreProbedAtTheAddressThatAnswers) {
    std::optional<bool> result;
    isConnect(context_, peer(QStringLiteral("-")), true, QCoreApplication::instance(), [&](bool ok) { result = ok; });
    // No event loop has run yet, so the callback must have been called before isConnect returned,
    // and the zero count shows that the "-" address was never probed.
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_EQ(probes_, 0);

    // Its own address does not answer, the second one does.
    const Device multi = peer(QStringLiteral("127.0.0.3"), QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")});
    std::optional<QString> url;
    target(context_, ApiRoute::cancel, multi, UrlQuery{{QStringLiteral("sessionId"), QStringLiteral("s1")}},
           QCoreApplication::instance(), [&](QString chosen) { url = chosen; });
    ASSERT_TRUE(processEventsUntil([&] { return url.has_value(); }));
    // The query belongs to the chosen cancel URL, not to the probes that led to it.
    EXPECT_EQ(*url, QStringLiteral("http://127.0.0.2:%1/api/parcelnet/v2/cancel?sessionId=s1").arg(port_));

    // Cleared first, or the wait below would end at once on the earlier result.
    result.reset();
    isConnect(context_, multi, true, QCoreApplication::instance(), [&](bool ok) { result = ok; });
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(log_.last(), QStringLiteral("[RESPONSE/TCP] send is-connect to Peer (127.0.0.3, model: null) via TCP"));

    // None answers: its own address.
    answer_ = R"({"is-connect":false})";
    url.reset();
    target(context_, ApiRoute::cancel, multi, std::nullopt, QCoreApplication::instance(), [&](QString chosen) { url = chosen; });
    ASSERT_TRUE(processEventsUntil([&] { return url.has_value(); }));
    // With std::nullopt as the query, the URL ends without a "?".
    EXPECT_EQ(*url, QStringLiteral("http://127.0.0.3:%1/api/parcelnet/v2/cancel").arg(port_));
}

}  // namespace
}  // namespace qm
