/*
 * Checks SettingsNotifier, which holds the settings as one SettingsState record on top of the
 * persistence service. The fixture opens a store, builds the notifier on it and collects the
 * records it publishes. Tests then change a setting and compare three places: the notifier's
 * record, the published records and a record read afresh from the store. The last test covers only
 * the record's text form and needs no store.
 */
#include "core/settings/settings_notifier.h"
#include "settings_fixture.h"

#include <functional>

namespace qm {
namespace {

using test::SettingsTest;

class SettingsNotifierTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Cleared before the store is opened, so the session type of the machine running the tests
        // cannot influence the settings.
        qunsetenv("XDG_SESSION_TYPE");
        service_ = open();
        ASSERT_TRUE(service_);
        notifier_ = std::make_unique<SettingsNotifier>(*service_, QStringLiteral("Clever Mango"));
        // Watching does not deliver the current record: the list stays empty until something
        // changes, and the tests that expect no publication rely on that.
        notifier_->watch(&context_, [this](const SettingsState& state) { published_.push_back(state); });
    }

    // Members are destroyed in reverse order, so the notifier, which was given a reference to the
    // service, goes before it. Keep this order.
    std::unique_ptr<PersistenceService> service_;
    std::unique_ptr<SettingsNotifier> notifier_;
    QObject context_;
    std::vector<SettingsState> published_;
};

TEST_F(SettingsNotifierTest, BuildsTheRecordFromTheStoreWithTheDefaultAliasStandingIn) {
    const SettingsState& state = notifier_->state();
    EXPECT_EQ(state.showToken, service_->getShowToken());
    EXPECT_EQ(state.alias, QStringLiteral("Clever Mango"));
    EXPECT_FALSE(service_->getAlias());
    EXPECT_EQ(state.port, 53317);
    EXPECT_EQ(state.multicastGroup, QStringLiteral("224.0.0.167"));
    EXPECT_EQ(state.colorMode, ColorMode::blue);
    EXPECT_TRUE(state.saveToHistory);
    EXPECT_TRUE(state.minimizeToTray);
    EXPECT_TRUE(state.saveWindowPlacement);
    EXPECT_TRUE(state.enableAnimations);
    EXPECT_TRUE(state.accountOpen);
    EXPECT_TRUE(state.openSystemContextMenus);
    EXPECT_FALSE(state.destination);
    EXPECT_EQ(state, readSettingsState(*service_, QStringLiteral("Clever Mango")));
}

// Each setter stores its value and publishes a record in which only its own field differs.
TEST_F(SettingsNotifierTest, EachSetterStoresItsFieldAndPublishesOnce) {
    using Set = std::function<Status(SettingsNotifier&)>;
    using Expect = std::function<void(SettingsState&)>;
    // Each row has a name for failure messages, the setter to call and the same change made by
    // hand on a record. The rows share one notifier, so their changes add up, and a new row needs
    // a value that differs from the current one. The tray, for example, starts as true and is
    // therefore set to false.
    const std::vector<std::tuple<const char*, Set, Expect>> cases = {
        {"alias", [](auto& n) { return n.setAlias(QStringLiteral("Desk")); },
         [](auto& s) { s.alias = QStringLiteral("Desk"); }},
        {"theme", [](auto& n) { return n.setTheme(ThemeMode::dark); }, [](auto& s) { s.theme = ThemeMode::dark; }},
        {"colour", [](auto& n) { return n.setColorMode(ColorMode::red); },
         [](auto& s) { s.colorMode = ColorMode::red; }},
        {"locale", [](auto& n) { return n.setLocale(AppLocale::ar); }, [](auto& s) { s.locale = AppLocale::ar; }},
        {"port", [](auto& n) { return n.setPort(53318); }, [](auto& s) { s.port = 53318; }},
        {"group", [](auto& n) { return n.setMulticastGroup(QStringLiteral("224.0.0.1")); },
         [](auto& s) { s.multicastGroup = QStringLiteral("224.0.0.1"); }},
        {"destination", [](auto& n) { return n.setDestination(QStringLiteral("/in")); },
         [](auto& s) { s.destination = QStringLiteral("/in"); }},
        {"gallery", [](auto& n) { return n.setSaveToGallery(true); }, [](auto& s) { s.saveToGallery = true; }},
        {"quick save", [](auto& n) { return n.setQuickSave(true); }, [](auto& s) { s.quickSave = true; }},
        {"tray", [](auto& n) { return n.setMinimizeToTray(false); }, [](auto& s) { s.minimizeToTray = false; }},
        {"launch", [](auto& n) { return n.setLaunchAtStartup(true); }, [](auto& s) { s.launchAtStartup = true; }},
        {"launch minimised", [](auto& n) { return n.setAutoStartLaunchMinimized(true); },
         [](auto& s) { s.autoStartLaunchMinimized = true; }},
        {"https", [](auto& n) { return n.setHttps(true); }, [](auto& s) { s.https = true; }},
        {"placement", [](auto& n) { return n.setSaveWindowPlacement(false); },
         [](auto& s) { s.saveWindowPlacement = false; }},
        {"animations", [](auto& n) { return n.setEnableAnimations(false); },
         [](auto& s) { s.enableAnimations = false; }},
        {"clipboard", [](auto& n) { return n.setAutoSyncClipboard(true); },
         [](auto& s) { s.autoSyncClipboard = true; }},
    };
    const QString alias = QStringLiteral("Clever Mango");
    for (const auto& [name, set, expect] : cases) {
        // A copy, since the notifier's own record changes in the next step.
        const SettingsState before = notifier_->state();
        // Drops what earlier rows published, so the count below belongs to this row alone.
        published_.clear();
        ASSERT_TRUE(set(*notifier_).ok()) << name;
        SettingsState expected = before;
        expect(expected);
        // Guards the table itself: a row whose change has no effect would otherwise compare equal
        // without testing anything.
        EXPECT_NE(expected, before) << name;
        EXPECT_EQ(notifier_->state(), expected) << name;
        // Has to stop the test on failure, because front() on an empty vector is undefined.
        ASSERT_EQ(published_.size(), 1u) << name;
        EXPECT_EQ(published_.front(), expected) << name;
        // The store holds it too: a record read afresh is the same.
        EXPECT_EQ(readSettingsState(*service_, alias), expected) << name;
    }
}

TEST_F(SettingsNotifierTest, SettingTheCurrentValueAgainPublishesNothing) {
    // 53317 is the port the record already starts with, and the destination starts empty. Both
    // calls succeed without counting as a change.
    ASSERT_TRUE(notifier_->setPort(53317).ok());
    ASSERT_TRUE(notifier_->setDestination(std::nullopt).ok());
    EXPECT_TRUE(published_.empty());
}

TEST_F(SettingsNotifierTest, ClearingTheDestinationRemovesItEverywhere) {
    ASSERT_TRUE(notifier_->setDestination(QStringLiteral("/in")).ok());
    ASSERT_TRUE(notifier_->setDestination(std::nullopt).ok());
    EXPECT_FALSE(notifier_->state().destination);
    // Clearing takes the key out of the file rather than storing a null under it.
    EXPECT_FALSE(readJson(preferencesPath()).contains("pn_destination"));
    // One record for setting the destination and one for clearing it.
    EXPECT_EQ(published_.size(), 2u);
}

TEST_F(SettingsNotifierTest, FailedStoreWriteKeepsTheRecord) {
    const SettingsState before = notifier_->state();
    // Done after the fixture has opened the store, so only the write that follows fails. The
    // record must change only after the store has accepted the value, otherwise the two would
    // disagree.
    breakPreferenceFile();
    EXPECT_FALSE(notifier_->setPort(53318).ok());
    EXPECT_EQ(notifier_->state(), before);
    EXPECT_TRUE(published_.empty());
}

TEST(SettingsStateText, ListsEveryFieldInOrder) {
    // A record built without a store has the type's own initial values, which differ from the
    // stored defaults: openSystemContextMenus is false here but true in a record read from a fresh
    // store.
    SettingsState state;
    state.showToken = QStringLiteral("t");
    state.port = 1;
    const QString text = state.toString();
    // An empty alias prints as nothing between the colon and the comma, while the unset locale
    // below prints as null.
    EXPECT_TRUE(text.startsWith(QStringLiteral("SettingsState(showToken: t, alias: , theme: ThemeMode.system, ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(", locale: null, port: 1, ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(", openSystemContextMenus: false)")));
}

}  // namespace
}  // namespace qm
