/*
 * Checks how this machine describes itself to others, from its stored id to the finished Device
 * record. getDeviceId supplies the id, describeThisMachine adds type, model and host name,
 * applyDeviceSettings lays the user's choices over them, and buildOwnDevice joins the result with
 * addresses, server facts and alias. The last test is separate from this chain and covers
 * DerivedNotifier, a value computed from other notifiers.
 */
#include "core/foundation/derived_notifier.h"
#include "core/foundation/device_id.h"
#include "core/foundation/device_info.h"
#include "core/settings/preference_store.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(DeviceId, MadeOnceAsSpAndMd5HexAndKeptOnceStored) {
    const QRegularExpression form(QStringLiteral("^sp_[0-9a-f]{32}$"));
    const QString first = makeDesktopDeviceId();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    // Two calls on one machine give different ids, so an id can only stay the same by being
    // stored.
    EXPECT_NE(makeDesktopDeviceId(), first);

    std::vector<QString> written;
    // Stands in for the preference file: it notes each id it is asked to keep and reports success.
    const auto store = [&](const QString& id) -> Status {
        written.push_back(id);
        return {};
    };
    const auto made = getDeviceId(std::nullopt, store);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(form.match(made.value()).hasMatch());
    EXPECT_EQ(written, std::vector<QString>{made.value()});

    // A stored id comes back as it is, without a check of its form: "uq_" does not fit the pattern
    // above. The store is not called again, so the count of writes stays at 1.
    const auto kept = getDeviceId(QStringLiteral("uq_0123456789abcdef0123456789abcdef"), store);
    EXPECT_EQ(kept.value(), QStringLiteral("uq_0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(written.size(), 1u);

    const auto failed = getDeviceId(std::nullopt, [](const QString&) -> Status { return Error{QStringLiteral("disk full")}; });
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().message.contains(QStringLiteral("disk full")));
}

// The id as a start reads it: from the preference file at `path`, opened afresh.
Result<QString> startAndReadDeviceId(const QString& path) {
    Result<PreferenceStore> store = PreferenceStore::open(path);
    if (!store) return store.error();
    // With no stored id, getDeviceId makes one and calls the lambda to save it; a later start then
    // finds it under the same key.
    return getDeviceId(store->getString(kDeviceIdKey),
                       [&](const QString& id) { return store.value().setString(kDeviceIdKey, id); });
}

TEST(DeviceId, StableAcrossStartsAndNewAfterDeletion) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    const auto first = startAndReadDeviceId(path);
    ASSERT_TRUE(first.ok()) << first.error().message.toStdString();
    EXPECT_EQ(startAndReadDeviceId(path).value(), first.value());
    EXPECT_EQ(startAndReadDeviceId(path).value(), first.value());

    {
        // The block ends this store's life before the next start opens the same file.
        Result<PreferenceStore> store = PreferenceStore::open(path);
        ASSERT_TRUE(store.ok() && store.value().remove(kDeviceIdKey).ok());
    }
    const auto renewed = startAndReadDeviceId(path);
    ASSERT_TRUE(renewed.ok());
    EXPECT_NE(renewed.value(), first.value());
    EXPECT_TRUE(renewed.value().startsWith(QStringLiteral("sp_")));
    EXPECT_EQ(startAndReadDeviceId(path).value(), renewed.value());

    // A store that cannot keep the id hands none out, so no start uses an id that the next loses.
    EXPECT_FALSE(startAndReadDeviceId(dir.filePath(QStringLiteral("missing-folder/preferences.json"))).ok());
}

// The host name differs between machines, so the expected value is asked from QSysInfo too.
TEST(DeviceInfo, ThisMachineIsALinuxDesktopNamedByItsHost) {
    const DeviceInfoResult info = describeThisMachine(QStringLiteral("sp_x"));
    EXPECT_EQ(info, (DeviceInfoResult{QStringLiteral("sp_x"), DeviceType::desktop, QStringLiteral("Linux"),
                                      QSysInfo::machineHostName()}));
}

TEST(DeviceInfo, SettingsOverrideTypeAndModelOnly) {
    const DeviceInfoResult raw{QStringLiteral("sp_1"), DeviceType::desktop, QStringLiteral("Linux"),
                               QStringLiteral("workstation")};
    const struct {
        const char* what;
        std::optional<DeviceType> type;
        std::optional<QString> model;
        DeviceType expectedType;
        QString expectedModel;
    } cases[] = {
        {"nothing set", std::nullopt, std::nullopt, DeviceType::desktop, QStringLiteral("Linux")},
        {"type set", DeviceType::headless, std::nullopt, DeviceType::headless, QStringLiteral("Linux")},
        {"model set", std::nullopt, QStringLiteral("Ubuntu box"), DeviceType::desktop, QStringLiteral("Ubuntu box")},
        {"both set", DeviceType::server, QStringLiteral("NAS"), DeviceType::server, QStringLiteral("NAS")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceInfoResult applied = applyDeviceSettings(raw, c.type, c.model);
        // Id and alias are compared with the raw record, as neither setting may touch them.
        EXPECT_EQ(applied, (DeviceInfoResult{raw.deviceId, c.expectedType, c.expectedModel, raw.defaultAlias}));
    }
}

TEST(DeviceInfo, OwnDeviceRecordFollowsServerAddressesAndAlias) {
    const DeviceInfoResult info{QStringLiteral("sp_1"), DeviceType::desktop, QStringLiteral("Linux"),
                                QStringLiteral("workstation")};
    const QString fingerprint = QStringLiteral("AB").repeated(32);
    // The first address becomes ip and the whole list goes to allIps. Without a server the port is
    // -1 and https is true; without an address ip is "-". A missing alias falls back to the host's
    // name "workstation", whereas an empty one is kept as empty.
    const struct {
        const char* what;
        QStringList addresses;
        std::optional<OwnServerFacts> server;
        std::optional<QString> alias;
        QString ip;
        qint64 port;
        bool https;
        bool download;
        QString expectedAlias;
    } cases[] = {
        {"no server, no address", {}, std::nullopt, std::nullopt, QStringLiteral("-"), -1, true, false,
         QStringLiteral("workstation")},
        {"plain server with web share", {QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")},
         OwnServerFacts{53318, false, true}, QStringLiteral("Desk"), QStringLiteral("192.168.1.20"), 53318, false,
         true, QStringLiteral("Desk")},
        {"https server without web share", {QStringLiteral("10.0.0.5")}, OwnServerFacts{53317, true, false},
         QString(), QStringLiteral("10.0.0.5"), 53317, true, false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Device device = buildOwnDevice(info, c.addresses, c.server, fingerprint, c.alias);
        EXPECT_EQ(device.did, info.deviceId);
        EXPECT_EQ(device.ip, c.ip);
        EXPECT_EQ(device.version, QStringLiteral("2.0"));
        EXPECT_EQ(device.port, c.port);
        EXPECT_EQ(device.https, c.https);
        EXPECT_EQ(device.fingerprint, fingerprint);
        EXPECT_EQ(device.alias, c.expectedAlias);
        EXPECT_EQ(device.deviceModel, QStringLiteral("Linux"));
        EXPECT_EQ(device.deviceType, DeviceType::desktop);
        EXPECT_EQ(device.download, c.download);
        // Without addresses this expects a list that is present but empty, not a missing one.
        EXPECT_EQ(device.allIps, c.addresses);
        // Tests presence, not value: a state of 0 would count as set and fail here.
        EXPECT_FALSE(device.connectType || device.state || device.uuid);
        // Peers and the cloud layer read it back unchanged.
        const auto read = Device::fromJson(device.toJson());
        ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
        EXPECT_EQ(read.value(), device);
    }
}

// A change of either listed input recomputes the value, but watchers hear of it only when the
// result differs. The first computation and four input changes make 5. The results after the
// changes are false, false, false and true, of which the first and the last are reported.
TEST(DerivedNotifier, RecomputesWhenAListedInputChangesOnly) {
    Notifier<bool> enabled(true);
    Notifier<bool> sleeping(false);
    Notifier<int> unrelated(0);
    int computed = 0;
    DerivedNotifier<bool> animations(
        [&] {
            ++computed;
            return enabled.state() && !sleeping.state();
        },
        {&enabled, &sleeping});
    std::vector<bool> seen;
    QObject context;
    // Watching does not deliver the present value: the initial true is missing from what was seen.
    animations.watch(&context, [&](bool value) { seen.push_back(value); });

    EXPECT_TRUE(animations.state());
    sleeping.setState(true);
    enabled.setState(false);  // still off: watchers hear nothing
    unrelated.setState(5);
    sleeping.setState(false);
    enabled.setState(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_EQ(computed, 5);
}

}  // namespace
}  // namespace qm
