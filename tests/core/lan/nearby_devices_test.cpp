/*
 * Registers devices with NearbyDevicesNotifier and checks that its state, its listing and the
 * store behind it agree. Each test opens a PersistenceService and hands it to a notifier; changes
 * go in through the notifier, and results are read from it and, where storage matters, from the
 * store itself. Devices are keyed by fingerprint, online marks are kept apart from them, and a
 * listed device has state 1 when online and -1 when offline.
 */
#include "core/lan/nearby_devices_notifier.h"
#include "support/file_secrets.h"
#include "core/settings/persistence_service.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The alias repeats the fingerprint, and version and port are fixed, so devices made here differ
// only by id, fingerprint and address.
Device nearbyDevice(std::optional<QString> did, const QString& fingerprint, const QString& ip) {
    Device d;
    d.did = std::move(did);
    d.fingerprint = fingerprint;
    d.ip = ip;
    d.alias = fingerprint;
    d.version = QStringLiteral("2.0");
    d.port = 53317;
    return d;
}

class NearbyDevicesTest : public test::TempHome {
protected:
    // Ownership of the store goes to the caller, whose scope decides when it ends. A second call
    // in one test uses the same secrets file in dir_, so a test can end a session and open it
    // again.
    std::unique_ptr<PersistenceService> open() {
        auto persistence = PersistenceService::initialize(test::fileSecretsAt(dir_.filePath(QStringLiteral("secrets.json"))));
        EXPECT_TRUE(persistence.ok());
        return std::move(persistence).value();
    }
    QTemporaryDir dir_;
};

TEST_F(NearbyDevicesTest, RegistersListsAndForgets) {
    auto persistence = open();
    NearbyDevicesNotifier nearby(*persistence);
    ASSERT_TRUE(nearby.registerDevice(nearbyDevice(std::nullopt, QStringLiteral("FP0"), QStringLiteral("10.0.0.9"))).ok());
    ASSERT_TRUE(nearby.registerDevice(nearbyDevice(QStringLiteral("d1"), QStringLiteral("FP1"), QStringLiteral("10.0.0.1"))).ok());
    ASSERT_TRUE(nearby.registerDevice(nearbyDevice(QStringLiteral("d2"), QStringLiteral("FP2"), QStringLiteral("10.0.0.2"))).ok());
    // The device without an id is kept under its fingerprint and never listed.
    EXPECT_NE(nearby.state().find(QStringLiteral("FP0")), nullptr);
    EXPECT_EQ(nearby.getDevices().size(), 2u);

    nearby.clearFoundDevices();
    for (const Device& d : nearby.getDevices()) EXPECT_EQ(d.state, -1);
    // Same address, one online again: only that one is listed for the address.
    ASSERT_TRUE(nearby.registerDevice(nearbyDevice(QStringLiteral("d3"), QStringLiteral("FP3"), QStringLiteral("10.0.0.1"))).ok());
    const auto listed = nearby.getDevices();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].did, QStringLiteral("d3"));
    EXPECT_EQ(listed[0].state, 1);

    ASSERT_TRUE(nearby.removeDevice(nearbyDevice(QStringLiteral("d3"), QStringLiteral("FP3"), QStringLiteral("10.0.0.1"))).ok());
    EXPECT_EQ(nearby.getByDid(QStringLiteral("d3")), std::nullopt);
    EXPECT_FALSE(nearby.state().onlineFPs.contains(QStringLiteral("FP3")));
    // Four devices were registered and one removed, which leaves FP0, d1 and d2: neither a missing
    // id nor being hidden by d3 keeps a device out of the store.
    EXPECT_EQ(persistence->getDevices().size(), 3u);
}

TEST_F(NearbyDevicesTest, AGoneDeviceIsListedOfflineAndKept) {
    auto persistence = open();
    NearbyDevicesNotifier nearby(*persistence);
    const Device gone = nearbyDevice(QStringLiteral("d1"), QStringLiteral("FP1"), QStringLiteral("10.0.0.1"));
    ASSERT_TRUE(nearby.registerDevice(gone).ok());
    ASSERT_TRUE(nearby.registerDevice(nearbyDevice(QStringLiteral("d2"), QStringLiteral("FP2"), QStringLiteral("10.0.0.2"))).ok());

    nearby.markOffline(gone);
    const auto listed = nearby.getDevices();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].did, QStringLiteral("d2"));
    EXPECT_EQ(listed[0].state, 1);
    EXPECT_EQ(listed[1].did, QStringLiteral("d1"));
    EXPECT_EQ(listed[1].state, -1);
    EXPECT_EQ(persistence->getDevices().size(), 2u);
}

TEST_F(NearbyDevicesTest, StoredDevicesComeBackUnderTheirFingerprint) {
    {
        // The inner scope ends the first session. Locals are destroyed in reverse order, so the
        // notifier goes before the store it was given, and the second open() then finds what was
        // saved.
        auto persistence = open();
        NearbyDevicesNotifier nearby(*persistence);
        ASSERT_TRUE(nearby.registerDevice(nearbyDevice(QStringLiteral("d1"), QStringLiteral("FP1"), QStringLiteral("10.0.0.1"))).ok());
    }
    auto persistence = open();
    NearbyDevicesNotifier nearby(*persistence);
    ASSERT_EQ(nearby.state().devices.size(), 1u);
    EXPECT_EQ(nearby.state().devices[0].first, QStringLiteral("FP1"));
    // The online mark does not come back with the device.
    EXPECT_TRUE(nearby.state().onlineFPs.isEmpty());
    // Announcing itself with its id keeps the fingerprint key; the value is replaced.
    ASSERT_TRUE(nearby.registerDevice(nearbyDevice(QStringLiteral("d1"), QStringLiteral("FP1"), QStringLiteral("10.0.0.7"))).ok());
    ASSERT_EQ(nearby.state().devices.size(), 1u);
    EXPECT_EQ(nearby.state().devices[0].first, QStringLiteral("FP1"));
    EXPECT_EQ(nearby.state().devices[0].second.ip, QStringLiteral("10.0.0.7"));
}

TEST_F(NearbyDevicesTest, MadeUpIdentitiesDoNotGrowTheListWithoutEnd) {
    auto persistence = open();
    NearbyDevicesNotifier nearby(*persistence);
    const qsizetype limit = PersistenceService::kMaxStoredDevices;
    // With these two, limit + 2 devices are registered in all, so exactly two must go. The loop's
    // first limit - 2 devices fill the list, the next one pushes out old and the last one pushes
    // out keep.
    ASSERT_TRUE(nearby.registerDevice(nearbyDevice(QStringLiteral("keep"), QStringLiteral("KEEPFP"), QStringLiteral("10.0.0.1"))).ok());
    ASSERT_TRUE(nearby.registerDevice(nearbyDevice(QStringLiteral("old"), QStringLiteral("OLDFP"), QStringLiteral("10.0.0.2"))).ok());
    nearby.clearFoundDevices();
    // Registering keep again puts it back online, which leaves old as the only offline entry when
    // the loop starts.
    ASSERT_TRUE(nearby.registerDevice(nearbyDevice(QStringLiteral("keep"), QStringLiteral("KEEPFP"), QStringLiteral("10.0.0.1"))).ok());
    for (qsizetype i = 0; i < limit; ++i) {
        const QString n = QString::number(i);
        ASSERT_TRUE(nearby.registerDevice(nearbyDevice(QStringLiteral("sp_") + n, QStringLiteral("FP") + n, QStringLiteral("10.0.9.9"))).ok());
    }
    EXPECT_EQ(qsizetype(nearby.state().devices.size()), limit);
    // keep and the loop's devices make limit + 1 that went online, so dropping a device must also
    // drop its online mark.
    EXPECT_LE(nearby.state().onlineFPs.size(), limit);
    // The offline device went first; the online one known longest went next.
    EXPECT_EQ(nearby.getByDid(QStringLiteral("old")), std::nullopt);
    EXPECT_EQ(nearby.getByDid(QStringLiteral("keep")), std::nullopt);
    EXPECT_TRUE(nearby.getByDid(QStringLiteral("sp_") + QString::number(limit - 1)).has_value());
    EXPECT_EQ(qsizetype(persistence->getDevices().size()), limit);
}

}  // namespace
}  // namespace qm
