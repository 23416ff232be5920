/*
 * Checks how a snapshot of the network interfaces becomes a ranked address list, a connection kind
 * and a limit for automatic downloads, and when a change is announced. The notifier gets its
 * snapshots from a function, so the tests can feed it made-up addresses. They drive it either
 * directly with runChangeCheck() or with fetchLocalIp(), after which they run the event loop until
 * the state is initialized.
 */
#include "core/lan/network_state_notifier.h"

#include "support/event_loop.h"
#include "support/qt_print.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qm {
namespace {

QStringList ips(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* ip : list) out.append(QString::fromLatin1(ip));
    return out;
}

TEST(NetworkState, RankingPrefersWifiUnlessItEndsInDotOne) {
    struct Case {
        QStringList addresses;
        std::optional<QString> wifi;
        QStringList ranked;
    };
    const Case cases[] = {
        {ips({"192.168.1.23", "10.0.0.1"}), QStringLiteral("192.168.1.23"), ips({"192.168.1.23", "10.0.0.1"})},
        {ips({"192.168.1.50"}), QStringLiteral("192.168.43.1"), ips({"192.168.1.50", "192.168.43.1"})},
        {ips({"10.0.0.1", "172.16.0.5"}), std::nullopt, ips({"172.16.0.5", "10.0.0.1"})},
        {ips({}), QStringLiteral("192.168.1.9"), ips({"192.168.1.9"})},
        {ips({"10.0.0.7", "192.168.1.9", "10.0.0.8"}), QStringLiteral("192.168.1.9"), ips({"192.168.1.9", "10.0.0.7", "10.0.0.8"})},
        {ips({"10.0.0.1", "10.0.1.1", "10.0.0.2"}), std::nullopt, ips({"10.0.0.2", "10.0.0.1", "10.0.1.1"})},
        {ips({}), std::nullopt, ips({})},
    };
    for (const Case& c : cases) EXPECT_EQ(rankIpAddresses(c.addresses, c.wifi), c.ranked) << c.addresses.join(u',').toStdString();
}

TEST(NetworkState, KindsLimitsAndLabels) {
    EXPECT_EQ(connectionKindOf({ConnectionKind::vpn}), ConnectionKind::other);
    EXPECT_EQ(connectionKindOf({}), ConnectionKind::other);
    EXPECT_EQ(connectionKindOf({ConnectionKind::none}), ConnectionKind::other);
    // In this row and the next the picked kind stands second, so the place in the list does not
    // decide.
    EXPECT_EQ(connectionKindOf({ConnectionKind::mobile, ConnectionKind::ethernet}), ConnectionKind::ethernet);
    EXPECT_EQ(connectionKindOf({ConnectionKind::bluetooth, ConnectionKind::wifi}), ConnectionKind::wifi);

    // Wi-Fi and ethernet get 200 times 1048576, mobile and other get 1048576 once, and a false
    // second argument brings even Wi-Fi down to 0.
    EXPECT_EQ(maxAutoDownloadSize(ConnectionKind::wifi, true), 209715200);
    EXPECT_EQ(maxAutoDownloadSize(ConnectionKind::ethernet, true), 209715200);
    EXPECT_EQ(maxAutoDownloadSize(ConnectionKind::other, true), 1048576);
    EXPECT_EQ(maxAutoDownloadSize(ConnectionKind::mobile, true), 1048576);
    EXPECT_EQ(maxAutoDownloadSize(ConnectionKind::wifi, false), 0);

    EXPECT_EQ(visualId(QStringLiteral("192.168.1.23")), QStringLiteral("23"));
    EXPECT_EQ(NetworkState{}.toString(), QStringLiteral("NetworkState(localIps: [], initialized: false, connectType: ConnectionKind.none)"));
}

TEST(NetworkStateNotifier, OnlyAChangedAddressSetPublishesAndAsksForAnAnnouncement) {
    InterfaceSnapshot current;
    // The lambda reads current by reference, so assigning to it is all it takes to change the
    // network for the next runChangeCheck().
    NetworkStateNotifier notifier([&] { return current; });
    std::vector<QStringList> announced;
    QObject::connect(&notifier, &NetworkStateNotifier::announcementNeeded,
                     [&](const QStringList& list) { announced.push_back(list); });

    notifier.runChangeCheck();  // no address at all: the initial state stays
    EXPECT_EQ(notifier.state(), NetworkState{});
    EXPECT_TRUE(announced.empty());

    current = {QStringLiteral("192.168.1.23"), ips({"10.0.0.1", "192.168.1.23"}), {ConnectionKind::vpn, ConnectionKind::wifi}};
    notifier.runChangeCheck();
    EXPECT_EQ(notifier.state(), (NetworkState{ips({"192.168.1.23", "10.0.0.1"}), true, ConnectionKind::wifi}));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], ips({"192.168.1.23", "10.0.0.1"}));

    current = {std::nullopt, ips({"192.168.1.23", "10.0.0.1"}), {ConnectionKind::vpn}};  // same set, new order
    notifier.runChangeCheck();
    EXPECT_EQ(announced.size(), 1u);
    // The kinds in this snapshot would give other, but a check that finds the same addresses
    // leaves the state as it was, kind included.
    EXPECT_EQ(notifier.state().connectType, ConnectionKind::wifi);

    current = {std::nullopt, ips({"10.8.0.2"}), {ConnectionKind::vpn}};
    notifier.runChangeCheck();
    EXPECT_EQ(notifier.state(), (NetworkState{ips({"10.8.0.2"}), true, ConnectionKind::other}));
    EXPECT_EQ(notifier.getMaxAutoDownloadSize(true), 1048576);
    EXPECT_EQ(announced.size(), 2u);

    EXPECT_FALSE(notifier.notifyDeviceNetworkChanged({}));
    EXPECT_EQ(announced.size(), 2u);
}

TEST(NetworkStateNotifier, WatchingLooksAtOnceAndReadsRealInterfaces) {
    int reads = 0;
    NetworkStateNotifier notifier([&] {
        ++reads;
        return InterfaceSnapshot{std::nullopt, ips({"10.1.2.3"}), {ConnectionKind::ethernet}};
    });
    notifier.fetchLocalIp();
    ASSERT_TRUE(test::processEventsUntil([&] { return notifier.state().initialized; }));
    EXPECT_EQ(notifier.state().localIps, ips({"10.1.2.3"}));
    notifier.fetchLocalIp();  // restarting keeps one subscription and changes nothing
    // The predicate never holds, so events run for the full 50 milliseconds and the second start
    // has time to take effect.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(notifier.state().connectType, ConnectionKind::ethernet);

    // What the machine has is unknown, so only exclusions are checked: no loopback, no link-local
    // and, by the colon, no IPv6 address. An empty list passes.
    const InterfaceSnapshot real = readNetworkInterfaces();
    for (const QString& ip : real.addresses) {
        EXPECT_FALSE(ip.startsWith(QStringLiteral("127.")));
        EXPECT_FALSE(ip.startsWith(QStringLiteral("169.254.")));
        EXPECT_FALSE(ip.contains(u':'));
    }
}

// Whether a network-information plugin, which brings libraries of its own, is in this process.
bool networkPluginLoaded() {
    // This file names what is mapped into the process, so a loaded plugin shows up by its folder.
    // Where it cannot be opened, the answer is false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/networkinformation/");
}

// The system's network reports come through such a plugin: it loads with the poll's first tick,
// not on the way to the first window.
TEST(NetworkStateNotifier, TheSystemsReportsJoinAtThePollsFirstTick) {
    NetworkStateNotifier notifier([] { return InterfaceSnapshot{std::nullopt, ips({"10.1.2.3"}), {ConnectionKind::ethernet}}; });
    notifier.fetchLocalIp();
    ASSERT_TRUE(test::processEventsUntil([&] { return notifier.state().initialized; }));
    // Mappings belong to the whole process, so this holds only if nothing loaded the plugin
    // earlier, a previous test included.
    EXPECT_FALSE(networkPluginLoaded());
    EXPECT_TRUE(test::processEventsUntil(networkPluginLoaded, NetworkStateNotifier::kPollIntervalMs * 2));
}

}  // namespace
}  // namespace qm
