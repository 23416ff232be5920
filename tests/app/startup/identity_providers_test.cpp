/*
 * Builds an AppContainer over a temporary settings store and a fixed raw device result, changes
 * one source at a time and reads the derived values again: the animation switch, the device info
 * and the device's own record. These are read right after the change, without running the event
 * loop. The last test renews the security context, waits for the outcome and builds a second
 * container over the same store to show that the new context was kept.
 */
#include "app/app_container.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/security_notifier.h"
#include "core/settings/settings_fixture.h"
#include "core/settings/settings_notifier.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

class IdentityProviders : public test::SettingsTest {
protected:
    // Opens the store again on each call, so a second container finds what the first one saved, as
    // after a restart.
    AppContainer makeContainer() {
        StartupOverrides overrides;
        overrides.persistence = std::shared_ptr<PersistenceService>(open());
        // Fixed values in place of those of the machine, so that expectations such as "sp_1",
        // "Linux" and "host" hold wherever the test runs.
        overrides.deviceRawInfo = DeviceInfoResult{QStringLiteral("sp_1"), DeviceType::desktop, QStringLiteral("Linux"),
                                                   QStringLiteral("host")};
        return AppContainer(std::move(overrides));
    }
};

TEST_F(IdentityProviders, AnimationsRunOnlyWhenEnabledAndAwake) {
    AppContainer container = makeContainer();
    SettingsNotifier& settings = *container.settings().value();
    DerivedNotifier<bool>& animation = *container.animation().value();
    ASSERT_TRUE(settings.setEnableAnimations(true).ok());
    EXPECT_TRUE(animation.state());
    container.sleep().setState(true);
    EXPECT_FALSE(animation.state());
    // The setting stayed on during sleep, so waking alone is enough to bring the animations back.
    container.sleep().setState(false);
    EXPECT_TRUE(animation.state());
    ASSERT_TRUE(settings.setEnableAnimations(false).ok());
    EXPECT_FALSE(animation.state());
}

TEST_F(IdentityProviders, DeviceInfoFollowsTheSettingsNotTheRawResult) {
    AppContainer container = makeContainer();
    SettingsNotifier& settings = *container.settings().value();
    DerivedNotifier<DeviceInfoResult>& info = *container.deviceInfo().value();
    // Nothing in the settings replaces the device's type or model yet, so the derived info equals
    // the raw one.
    EXPECT_EQ(info.state(), container.deviceRawInfo().value());
    settings.update([](SettingsState s) {
        s.deviceType = DeviceType::headless;
        s.deviceModel = QStringLiteral("Home server");
        return s;
    });
    EXPECT_EQ(info.state().deviceType, DeviceType::headless);
    EXPECT_EQ(info.state().deviceModel, QStringLiteral("Home server"));
    // The change reaches the derived info only; the raw result keeps the model found at the start.
    EXPECT_EQ(container.deviceRawInfo()->deviceModel, QStringLiteral("Linux"));
}

TEST_F(IdentityProviders, OwnDeviceRecordFollowsAddressesAndDeviceInfo) {
    AppContainer container = makeContainer();
    DerivedNotifier<Device>& own = *container.deviceFullInfo().value();
    NetworkStateNotifier& network = container.networkState();
    // Starts from a state without addresses, so that the machine's real network has no influence.
    network.setState(NetworkState{});
    EXPECT_EQ(own.state().did, QStringLiteral("sp_1"));
    // Without a network the record has placeholders: "-" for the address and -1 for the port.
    EXPECT_EQ(own.state().ip, QStringLiteral("-"));
    EXPECT_EQ(own.state().allIps, QStringList());
    EXPECT_EQ(own.state().port, -1);
    EXPECT_TRUE(own.state().https);
    EXPECT_EQ(own.state().alias, QStringLiteral("host"));
    EXPECT_EQ(own.state().fingerprint, container.security().value()->state().certificateHash);

    NetworkState online;
    online.localIps = {QStringLiteral("192.168.7.3"), QStringLiteral("10.1.0.9")};
    online.initialized = true;
    network.setState(online);
    // The first local address becomes the main one, and the full list keeps its order.
    EXPECT_EQ(own.state().ip, QStringLiteral("192.168.7.3"));
    EXPECT_EQ(own.state().allIps, online.localIps);

    // The stored alias is read when the record is rebuilt, here by a change of the device model.
    ASSERT_TRUE(container.settings().value()->setAlias(QStringLiteral("Studio")).ok());
    container.settings().value()->update([](SettingsState s) {
        s.deviceModel = QStringLiteral("Workstation");
        return s;
    });
    EXPECT_EQ(own.state().deviceModel, QStringLiteral("Workstation"));
    EXPECT_EQ(own.state().alias, QStringLiteral("Studio"));
}

TEST_F(IdentityProviders, ResetIdentityIsStoredInTheSecretStorageAndReadAtTheNextStart) {
    AppContainer container = makeContainer();
    SecurityNotifier& security = *container.security().value();
    // Has to be a copy, since the state changes with the reset and the old hash is needed for the
    // comparison.
    const StoredSecurityContext first = security.state();
    EXPECT_EQ(first, container.persistence().value()->getSecurityContext());
    EXPECT_FALSE(first.privateKey.isEmpty());

    std::optional<Status> outcome;
    security.reset([&](Status status) { outcome = status; });
    // Renewal finishes later through the event loop and gets up to 30 seconds; on a timeout the
    // test stops before the empty outcome is read.
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }, 30000));
    ASSERT_TRUE(outcome->ok());
    const StoredSecurityContext renewed = security.state();
    EXPECT_NE(renewed.certificateHash, first.certificateHash);

    AppContainer restarted = makeContainer();
    // The second container has only stored data to go by, so equality shows that the whole context
    // was saved and not just its hash.
    EXPECT_EQ(restarted.security().value()->state(), renewed);
    // The private key never reaches the plain preference file.
    const QByteArray keyBody = renewed.privateKey.section(QLatin1Char('\n'), 1, 1).toLatin1();
    // The search uses a single line of the key, because JSON writes line breaks as escapes and a
    // text spanning several lines would not be found even if it were there.
    EXPECT_FALSE(readFile(preferencesPath()).contains(keyBody));
    // Finding the same text here shows that the search above would have recognised the key.
    EXPECT_TRUE(readFile(secretsPath()).contains(keyBody));
}

}  // namespace
}  // namespace qm
