/*
 * Runs subnet scans against small HTTP servers on loopback addresses and checks which of them end
 * up as devices. startScan() takes the local address and one port, asks the other addresses of
 * that subnet for their info, and registers a peer whose answer parses. While a scan runs, its
 * local address stands in runningIps, which turns a second scan of it away; the entry has to be
 * gone when the outcome arrives. ScanFacade starts several such scans and reports once they have
 * ended.
 */
#include "core/lan/discovery_dtos.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/scan_facade.h"
#include "core/lan/subnet_targets.h"
#include "support/file_secrets.h"
#include "core/settings/persistence_service.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "support/temp_home.h"
#include "support/test_http_server.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::TestHttpServer;

TEST(SubnetTargetsTest, EveryOtherAddressOfTheSubnetInOrder) {
    const QStringList targets = subnetTargets(QStringLiteral("192.168.1.7"));
    // 256 values of the last octet less the own one make 255. The .0 and .255 addresses are kept,
    // and from index 7 on the address is one ahead of the index, since .7 is left out.
    ASSERT_EQ(targets.size(), 255);
    EXPECT_EQ(targets.first(), QStringLiteral("192.168.1.0"));
    EXPECT_EQ(targets.at(6), QStringLiteral("192.168.1.6"));
    EXPECT_EQ(targets.at(7), QStringLiteral("192.168.1.8"));
    EXPECT_EQ(targets.last(), QStringLiteral("192.168.1.255"));
    EXPECT_FALSE(targets.contains(QStringLiteral("192.168.1.7")));
    for (const char* bad : {"", "-", "192.168.1", "a.b.c.d", "::1"})
        EXPECT_TRUE(subnetTargets(QString::fromLatin1(bad)).isEmpty()) << bad;
}

// Peers are test servers on loopback addresses of 127.0.0.0/24, all on one port; every other
// address of that subnet refuses the connection at once.
class SubnetScanTest : public test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        auto persistence = PersistenceService::initialize(test::fileSecretsAt(homePath() + QStringLiteral("/secrets.json")));
        ASSERT_TRUE(persistence.ok()) << persistence.error().message.toStdString();
        persistence_ = std::move(persistence).value();
        nearby_ = std::make_unique<NearbyDevicesNotifier>(
            *persistence_, NearbyDiscovery{[this] { return dio_.discoveryClient; }, [] { return QStringLiteral("MYFP"); }, nullptr,
                                           [this](const QString& line) { logs_.append(line); }});
    }

    // A scan knows one port for the whole subnet, so the first server takes a free port and the
    // later ones are bound to that same port on their own addresses. The returned reference stays
    // valid when the vector grows, since the servers sit behind unique_ptr.
    TestHttpServer& serve(const char* address, TestHttpServer::Handler handler) {
        TestHttpServer::Options options;
        options.address = QHostAddress(QString::fromLatin1(address));
        options.port = port_;
        servers_.push_back(std::make_unique<TestHttpServer>(options, std::move(handler)));
        EXPECT_TRUE(servers_.back()->listening()) << address;
        port_ = servers_.back()->port();
        return *servers_.back();
    }

    static TestHttpServer::Handler info(const QString& did, const QString& alias) {
        InfoDto dto;
        dto.alias = alias;
        dto.deviceModel = QStringLiteral("Linux");
        dto.fingerprint = alias + QStringLiteral("FP");
        dto.did = did;
        const QByteArray body = jsonBytes(dto.toJson());
        return [body](const TestHttpServer::Request&) { return TestHttpServer::Response{200, "application/json", body}; };
    }

    // Turns the callback into a return value by running the event loop. A scan that gives no
    // outcome within the limit comes back as an error, so the caller's check fails as well.
    Status scan(const QString& localIp) {
        std::optional<Status> outcome;
        nearby_->startScan(localIp, port_, false, [&](Status s) { outcome = std::move(s); });
        EXPECT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }, 30000));
        return outcome.value_or(Error{QStringLiteral("scan did not end")});
    }

    // Members are destroyed from last to first, so nearby_ goes before persistence_ and dio_,
    // which it uses.
    DioCollection dio_ = buildDioCollection(test::sharedTestIdentity(), CurlEngine::create(QStringLiteral("t")), {}, {});
    std::unique_ptr<PersistenceService> persistence_;
    std::unique_ptr<NearbyDevicesNotifier> nearby_;
    std::vector<std::unique_ptr<TestHttpServer>> servers_;
    quint16 port_ = 0;
    QStringList logs_;
};

TEST_F(SubnetScanTest, RegistersEveryPeerThatAnswersAndSkipsItsOwnAddress) {
    // This server would answer properly, so zero requests to it show that the scan left out its
    // own address rather than that nobody was there.
    TestHttpServer& self = serve("127.0.0.10", info(QStringLiteral("sp_self"), QStringLiteral("Self")));
    TestHttpServer& first = serve("127.0.0.11", info(QStringLiteral("sp_a"), QStringLiteral("A")));
    serve("127.0.0.12", info(QStringLiteral("sp_b"), QStringLiteral("B")));
    serve("127.0.0.13", [](const TestHttpServer::Request&) {
        return TestHttpServer::Response{412, "application/json", R"({"message":"Self-discovered"})"};
    });
    serve("127.0.0.14", [](const TestHttpServer::Request&) { return TestHttpServer::Response{200, "application/json", "[1]"}; });
    serve("127.0.0.15", [](const TestHttpServer::Request&) {
        return TestHttpServer::Response{200, "application/json", R"({"alias":5})"};
    });

    ASSERT_TRUE(scan(QStringLiteral("127.0.0.10")).ok());

    EXPECT_TRUE(self.requests().empty());
    ASSERT_EQ(first.requests().size(), 1u);
    const QUrl url(QString::fromLatin1(first.requests()[0].target));
    EXPECT_EQ(url.path(), QStringLiteral("/api/parcelnet/v2/info"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("fingerprint")), QStringLiteral("MYFP"));
    EXPECT_EQ(first.requests()[0].method, QByteArray("GET"));

    const std::vector<Device> found = nearby_->getDevices();
    // Two of the six servers count: the scan skips .10, .13 answers 412, .14 sends an array
    // instead of an object, and .15 an alias that is a number. None of these makes the scan itself
    // fail.
    ASSERT_EQ(found.size(), 2u);
    std::vector<QString> ips;
    for (const Device& d : found) {
        ips.push_back(d.ip);
        EXPECT_EQ(d.port, port_);
        EXPECT_FALSE(d.https);
        EXPECT_EQ(d.state, 1);
    }
    // The answers come in no fixed order, so both the addresses and the log lines are sorted
    // before they are compared.
    std::sort(ips.begin(), ips.end());
    EXPECT_EQ(ips, (std::vector<QString>{QStringLiteral("127.0.0.11"), QStringLiteral("127.0.0.12")}));
    EXPECT_EQ(persistence_->getDevices().size(), 2u);
    QStringList sorted = logs_;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("[DISCOVER/TCP] A (127.0.0.11, model: Linux)"),
                                   QStringLiteral("[DISCOVER/TCP] B (127.0.0.12, model: Linux)")}));
    EXPECT_TRUE(nearby_->state().runningIps.isEmpty());
}

TEST_F(SubnetScanTest, RunningSubnetIsNotScannedTwice) {
    TestHttpServer& peer = serve("127.0.0.11", info(QStringLiteral("sp_a"), QStringLiteral("A")));
    std::optional<Status> first;
    nearby_->startScan(QStringLiteral("127.0.0.10"), port_, false, [&](Status s) { first = std::move(s); });
    EXPECT_TRUE(nearby_->state().runningIps.contains(QStringLiteral("127.0.0.10")));
    bool secondEnded = false;
    nearby_->startScan(QStringLiteral("127.0.0.10"), port_, false, [&](const Status&) { secondEnded = true; });
    EXPECT_TRUE(secondEnded);  // at once
    ASSERT_TRUE(test::processEventsUntil([&] { return first.has_value(); }, 30000));
    // The call that was turned away sent nothing: with two running scans the peer would have seen
    // two requests.
    EXPECT_EQ(peer.requests().size(), 1u);
    EXPECT_TRUE(nearby_->state().runningIps.isEmpty());

    ASSERT_TRUE(scan(QStringLiteral("127.0.0.10")).ok());  // an ended scan may run again
    EXPECT_EQ(peer.requests().size(), 2u);
}

TEST_F(SubnetScanTest, AHostThatNeverAnswersDoesNotHoldTheScan) {
    // The empty optional leaves the request without a response, so the scan has to give up on this
    // host by itself for the outcome to arrive.
    TestHttpServer& silent = serve("127.0.0.11", [](const TestHttpServer::Request&) { return std::nullopt; });
    ASSERT_TRUE(scan(QStringLiteral("127.0.0.10")).ok());
    EXPECT_EQ(silent.requests().size(), 1u);
    EXPECT_TRUE(nearby_->state().runningIps.isEmpty());

    // The subnet is free again: a later scan reaches a peer that joined meanwhile.
    serve("127.0.0.12", info(QStringLiteral("sp_b"), QStringLiteral("B")));
    ASSERT_TRUE(scan(QStringLiteral("127.0.0.10")).ok());
    const std::vector<Device> found = nearby_->getDevices();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ip, QStringLiteral("127.0.0.12"));
}

TEST_F(SubnetScanTest, LegacyScanCoversEveryAddressAndEndsWhenAllHaveEnded) {
    serve("127.0.0.11", info(QStringLiteral("sp_a"), QStringLiteral("A")));
    // The port reaches the facade through the settings callback, so serve() has to come first;
    // before it port_ is 0.
    ScanFacade facade(*nearby_, [this] { return SettingsState{}.copyWith([this](SettingsState& s) { s.port = port_; }); },
                      [] { return QStringList{}; });
    std::optional<Status> outcome;
    facade.startLegacySubnetScan({QStringLiteral("127.0.0.10"), QStringLiteral("127.0.0.20")},
                                 [&](Status s) { outcome = std::move(s); });
    EXPECT_EQ(nearby_->state().runningIps,
              (QSet<QString>{QStringLiteral("127.0.0.10"), QStringLiteral("127.0.0.20")}));
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }, 30000));
    EXPECT_TRUE(outcome->ok());
    EXPECT_EQ(servers_[0]->requests().size(), 2u);  // once from each scan
    EXPECT_TRUE(nearby_->state().runningIps.isEmpty());

    bool ended = false;
    facade.startLegacySubnetScan({}, [&](const Status&) { ended = true; });
    // With no address to scan the callback runs inside the call; the event loop is not turned
    // here.
    EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace qm
