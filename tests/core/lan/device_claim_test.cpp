/*
 * Checks when a device record that is tied to a certificate may be changed by a later claim to be
 * the same device. The first test asks checkClaim directly for its verdict on a table of claims.
 * The others register claims with a NearbyDevicesNotifier while real local servers play the hosts
 * behind them, then compare the notifier's record, the stored record and the discovery log.
 * Registering returns before a move is proved, so these tests run the event loop until the outcome
 * shows.
 */
#include "core/lan/device_claim.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/net/curl_engine.h"
#include "core/net/dio_collection.h"
#include "core/settings/persistence_service.h"
#include "support/event_loop.h"
#include "support/file_secrets.h"
#include "support/temp_home.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::TestHttpServer;

// Builds device B as met over HTTPS. The fixed did is what makes later claims count as the same
// device, and recordOfB and storedB look for it.
Device pinnedDevice(const QString& fingerprint, const QString& ip, qint64 port = 53317) {
    Device d;
    d.did = QStringLiteral("device-b");
    d.fingerprint = fingerprint;
    d.ip = ip;
    d.port = port;
    d.https = true;
    d.alias = QStringLiteral("B");
    d.version = QStringLiteral("2.0");
    return d;
}

TEST(DeviceClaimTest, APinnedRecordMovesOnlyWhereAHandshakeCanProveIt) {
    using Verdict = ClaimCheck::Verdict;
    // 64 hex digits, the length of a SHA-256 hash; the "lower-case fingerprint" row shows that its
    // case doesn't matter.
    const QString certificate(64, u'B');
    const Device recorded = [&] {
        Device d = pinnedDevice(certificate, QStringLiteral("10.0.0.2"));
        d.allIps = QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("192.168.1.2")};
        return d;
    }();
    // Each claim starts as a copy of the record, so a row differs from it only in what its lambda
    // changes.
    const auto claim = [&](auto change) {
        Device d = recorded;
        change(d);
        return d;
    };
    // A claim that keeps the certificate and stays at a known address and port is taken. Dropping
    // to plain HTTP or naming another certificate is refused, and refusal wins over a changed
    // address, as "plain http elsewhere" shows. A new address, port or list entry needs a
    // handshake. A record that was itself plain HTTP has no certificate to prove, so it moves at
    // once.
    const struct {
        const char* name;
        Device recorded;
        Device claim;
        Verdict verdict;
    } cases[] = {
        {"same place, new alias", recorded, claim([](Device& d) { d.alias = QStringLiteral("B2"); }), Verdict::takes},
        {"lower-case fingerprint", recorded, claim([](Device& d) { d.fingerprint = d.fingerprint.toLower(); }), Verdict::takes},
        {"from its other interface", recorded, claim([](Device& d) { d.ip = QStringLiteral("192.168.1.2"); }), Verdict::takes},
        {"plain http", recorded, claim([](Device& d) { d.https = false; }), Verdict::refused},
        {"plain http elsewhere", recorded,
         claim([](Device& d) { d.https = false, d.ip = QStringLiteral("10.0.0.66"); }), Verdict::refused},
        {"another certificate", recorded, claim([](Device& d) { d.fingerprint = QString(64, u'C'); }), Verdict::refused},
        {"another address", recorded, claim([](Device& d) { d.ip = QStringLiteral("10.0.0.66"); }), Verdict::needsHandshake},
        {"another port", recorded, claim([](Device& d) { d.port = 8443; }), Verdict::needsHandshake},
        {"an address added to its list", recorded,
         claim([](Device& d) { d.allIps->append(QStringLiteral("10.0.0.66")); }), Verdict::needsHandshake},
        {"a record over plain http moves freely", claim([](Device& d) { d.https = false; }),
         claim([](Device& d) { d.https = false, d.ip = QStringLiteral("10.0.0.66"); }), Verdict::takes},
    };
    for (const auto& c : cases) EXPECT_EQ(checkClaim(c.recorded, c.claim).verdict, c.verdict) << c.name;
}

// Device B is known by its certificate at 127.0.0.2; the hosts that claim to be B listen on
// other loopback addresses.
class DeviceTakeoverTest : public test::TempHome {
protected:
    // The order matters: the base class comes first because the secrets file lies under
    // homePath(), and the persistence service must be open before the notifier is given a
    // reference to it.
    void SetUp() override {
        TempHome::SetUp();
        Result<std::unique_ptr<PersistenceService>> opened =
            PersistenceService::initialize(test::fileSecretsAt(homePath() + QStringLiteral("/secrets.json")));
        ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
        persistence_ = std::move(opened).value();
        NearbyDiscovery discovery;
        discovery.discoveryClient = [this] { return dio_.discoveryClient; };
        discovery.fingerprint = [] { return QStringLiteral("MYFP"); };
        // The log is also how the takeover test learns that a claim has been turned down.
        discovery.discoveryLog = [this](const QString& line) { logs_.append(line); };
        nearby_ = std::make_unique<NearbyDevicesNotifier>(*persistence_, std::move(discovery));
        ASSERT_TRUE(nearby_->registerDevice(b_).ok());  // B, as it was once met over TLS
    }

    // Starts a host on the given loopback address, over TLS with the given identity or over plain
    // HTTP with std::nullopt. It answers any request with a positive is-connect, so a claim can't
    // fail for want of a friendly answer.
    TestHttpServer& serve(const char* address, std::optional<StoredSecurityContext> identity) {
        TestHttpServer::Options options;
        options.address = QHostAddress(QString::fromLatin1(address));
        options.tlsIdentity = std::move(identity);
        servers_.push_back(std::make_unique<TestHttpServer>(
            options, [](const auto&) { return TestHttpServer::Response{200, "application/json", R"({"is-connect":true})"}; }));
        EXPECT_TRUE(servers_.back()->listening()) << address;
        // The reference stays valid when later calls grow the vector, because the vector holds
        // pointers to the servers.
        return *servers_.back();
    }

    // A missing record gives a default Device, which fails the comparison with b_ instead of
    // crashing the test.
    Device recordOfB() const { return nearby_->getByDid(QStringLiteral("device-b")).value_or(Device()); }
    // Reads B from the persistence service rather than the notifier, so that a change in just one
    // of the two is noticed.
    Device storedB() const {
        for (const Device& d : persistence_->getDevices())
            if (d.did == QStringLiteral("device-b")) return d;
        return {};
    }
    // Keeps B's id and certificate fingerprint but points to the given host. The alias differs
    // too, so even a partial overwrite of the record breaks its equality with b_.
    Device claimFrom(const TestHttpServer& host, bool https) const {
        Device d = b_;
        d.ip = host.address();
        d.port = host.port();
        d.https = https;
        d.alias = QStringLiteral("Impostor");
        return d;
    }

    // The members below are initialised in this order: b_ and dio_ both read identityOfB_, so it
    // has to stay above them.
    const StoredSecurityContext& identityOfB_ = test::sharedTestIdentity();
    const Device b_ = pinnedDevice(identityOfB_.certificateHash, QStringLiteral("127.0.0.2"));
    DioCollection dio_ = buildDioCollection(identityOfB_, CurlEngine::create(QStringLiteral("t")), {}, {});
    std::unique_ptr<PersistenceService> persistence_;
    std::unique_ptr<NearbyDevicesNotifier> nearby_;
    std::vector<std::unique_ptr<TestHttpServer>> servers_;
    QStringList logs_;
};

TEST_F(DeviceTakeoverTest, AClaimOfAnotherHostLeavesTheRecordAndIsLoggedOnce) {
    const Result<StoredSecurityContext> otherIdentity = generateSecurityContext();
    ASSERT_TRUE(otherIdentity.ok());
    TestHttpServer& overHttp = serve("127.0.0.3", std::nullopt);
    TestHttpServer& overHttps = serve("127.0.0.4", *otherIdentity);
    // The first claim drops to plain HTTP and the third names another certificate, both of which
    // checkClaim refuses outright. The second still names B's certificate at a new address, so the
    // host has to be met, and there it presents a different one.
    const struct {
        const char* name;
        Device claim;
    } cases[] = {
        {"B's certificate over plain HTTP from another address", claimFrom(overHttp, false)},
        {"B's certificate over HTTPS from a host with another one", claimFrom(overHttps, true)},
        {"B's id with the other host's certificate", [&] {
             Device d = claimFrom(overHttps, true);
             d.fingerprint = otherIdentity->certificateHash;
             return d;
         }()},
    };
    for (const auto& c : cases) {
        logs_.clear();
        // Registering reports success even for a claim that will be turned down; the refusal shows
        // only in the log and in the unchanged records.
        ASSERT_TRUE(nearby_->registerDevice(c.claim).ok()) << c.name;
        ASSERT_TRUE(test::processEventsUntil([&] { return !logs_.isEmpty(); }, 10000)) << c.name;
        EXPECT_EQ(recordOfB(), b_) << c.name;
        EXPECT_EQ(storedB(), b_) << c.name;
        EXPECT_TRUE(logs_.first().contains(c.claim.ip)) << c.name << ": " << logs_.first().toStdString();

        // Heard again (an announcement comes three times a round): nothing new is tried or logged.
        ASSERT_TRUE(nearby_->registerDevice(c.claim).ok());
        // The condition is never true, so this just runs the event loop for 300 ms, time for a
        // second attempt to log something.
        test::processEventsUntil([] { return false; }, 300);
        EXPECT_EQ(logs_.size(), 1) << c.name;
    }
    // Neither host was sent a request: the HTTPS one got no further than its certificate.
    EXPECT_TRUE(overHttp.requests().empty());
    // The plain HTTP host is not even connected to. For the HTTPS host only requests are checked,
    // since reading its certificate takes a connection.
    EXPECT_EQ(overHttp.connectionCount(), 0);
    EXPECT_TRUE(overHttps.requests().empty());
    // B's record still reaches B alone.
    EXPECT_TRUE(recordOfB().https);
}

TEST_F(DeviceTakeoverTest, BMovesWhenItsCertificateIsMetAtTheNewAddress) {
    TestHttpServer& movedB = serve("127.0.0.5", identityOfB_);
    // Keeps B's fingerprint, which the server at the new address can prove because it holds B's
    // own identity.
    Device moved = b_;
    moved.ip = movedB.address();
    moved.port = movedB.port();
    ASSERT_TRUE(nearby_->registerDevice(moved).ok());
    EXPECT_EQ(recordOfB(), b_);  // not before the handshake
    ASSERT_TRUE(test::processEventsUntil([&] { return recordOfB().ip == movedB.address(); }, 10000)) << logs_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(recordOfB().port, movedB.port());
    EXPECT_TRUE(recordOfB().https);
    // The move has to reach the stored record as well as the notifier's.
    EXPECT_EQ(storedB().ip, movedB.address());
    EXPECT_TRUE(logs_.isEmpty()) << logs_.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace qm
