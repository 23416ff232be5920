// The settings tab and the theme and language pages over a real settings store: each control
// stores its setting and the screen shows the stored value.
#include "ui/settings/settings_tab.h"
#include "ui/settings/theme_settings_page.h"

#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "ui/settings/network_settings_page.h"
#include "ui/window/window_dimensions_controller.h"

#include "settings_fixture.h"
#include "support/qt_print.h"
#include "support/accessibility_check.h"
#include "support/locale_fit.h"
#include "support/shown_texts.h"
#include "ui/views/setting_tile.h"
#include "ui/views/toggle_switch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

#include <functional>

namespace qm {
namespace {

using test::SettingsFixture;

// Finds a row by its object name at any depth. Null means the screen has no such row, which the
// platform tests rely on; elsewhere the result is used directly, so the row must exist.
SettingTile* tile(const QWidget* content, const QString& name) { return content->findChild<SettingTile*>(name); }

// A missing row reads as off, so a false result alone does not prove that the row is there. A row
// that is found must contain a ToggleSwitch.
bool switchShown(const QWidget* content, const QString& name) {
    const SettingTile* row = tile(content, name);
    return row && row->findChild<ToggleSwitch*>()->isChecked();
}

// One switch: its row, the stored field it writes, and the field in a settings record.
struct SwitchCase {
    // The object name of the row, as tile() looks it up.
    const char* tile;
    // Takes the record as an argument, so one function reads both the stored record and the one in
    // memory.
    std::function<bool(const SettingsState&)> field;
};

class SettingsTabTest : public SettingsFixture {};

// Each setting is flipped twice, first by its switch and then by its row, and ends where it began.
// After a flip the store and the screen must agree; the first flip also checks the notifier's
// record in memory.
TEST_F(SettingsTabTest, EachSwitchStoresItsSettingAndShowsIt) {
    const std::vector<SwitchCase> cases{
        {"quickSave", [](const SettingsState& s) { return s.quickSave; }},
        {"minimizeToTray", [](const SettingsState& s) { return s.minimizeToTray; }},
        {"autoSyncClipboard", [](const SettingsState& s) { return s.autoSyncClipboard; }},
    };
    SettingsTab tab(services());
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.tile);
        const QString name = QString::fromLatin1(c.tile);
        const bool before = c.field(stored());
        // The screen has to start from the stored value, or the flips below would be compared with
        // the wrong one.
        ASSERT_EQ(switchShown(tab.content(), name), before);
        tile(tab.content(), name)->findChild<ToggleSwitch*>()->click();
        EXPECT_EQ(c.field(stored()), !before);
        EXPECT_EQ(c.field(settings().state()), !before);
        EXPECT_EQ(switchShown(tab.content(), name), !before);
        tile(tab.content(), name)->click();  // a tap on the row flips it back
        EXPECT_EQ(c.field(stored()), before);
        EXPECT_EQ(switchShown(tab.content(), name), before);
    }
    // The clipboard switch also starts and stops the watcher.
    EXPECT_EQ(watching, (QList<bool>{true, false}));
}

TEST_F(SettingsTabTest, SaveDirectoryTogglesBetweenACustomFolderAndTheDefault) {
    SettingsTab tab(services());
    // Looks the row up at each call, so it reads the current row even if the tab has replaced it
    // after a change.
    const auto subtitle = [&tab] { return tile(tab.content(), QStringLiteral("destination"))->subtitleLabel()->text(); };
    // Where received files go without a chosen folder, made if the home had none.
    const QString downloads = homePath() + QStringLiteral("/Downloads");
    EXPECT_EQ(subtitle(), downloads);
    EXPECT_TRUE(QFileInfo(downloads).isDir());

    // pickAnswer is still empty, so the picker is asked and nothing is stored.
    tile(tab.content(), QStringLiteral("destination"))->click();  // cancelled
    EXPECT_EQ(picks, 1);
    EXPECT_FALSE(stored().destination);

    // The picker hook reads this when it runs, so it takes effect in the tab already built.
    pickAnswer = homePath() + QStringLiteral("/inbox");
    tile(tab.content(), QStringLiteral("destination"))->click();
    EXPECT_EQ(stored().destination, pickAnswer);
    EXPECT_EQ(subtitle(), *pickAnswer);

    tile(tab.content(), QStringLiteral("destination"))->click();  // resets without a picker
    // Still 2 after three taps: with a custom folder stored, a tap clears it and does not ask for
    // another.
    EXPECT_EQ(picks, 2);
    EXPECT_FALSE(stored().destination);
    EXPECT_EQ(subtitle(), downloads);
}

// The platform comes from the services and not from the build, so all five layouts are checked on
// any machine.
TEST_F(SettingsTabTest, RowsFollowThePlatform) {
    struct Case {
        Platform platform;
        bool destination, saveToGallery, minimizeToTray;
    };
    for (const Case& c : {Case{Platform::Linux, true, false, true}, Case{Platform::Windows, true, false, true},
                          Case{Platform::MacOs, true, false, true}, Case{Platform::Android, true, true, false},
                          Case{Platform::Ios, false, true, false}}) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        SettingsTab tab(services(c.platform));
        // Comparing presence with a bool checks both ways: a row that is missing and a row that
        // should not be there each fail. On iOS, for example, the folder row must be absent and
        // the gallery row present.
        EXPECT_EQ(tile(tab.content(), QStringLiteral("destination")) != nullptr, c.destination);
        EXPECT_EQ(tile(tab.content(), QStringLiteral("saveToGallery")) != nullptr, c.saveToGallery);
        EXPECT_EQ(tile(tab.content(), QStringLiteral("minimizeToTray")) != nullptr, c.minimizeToTray);
    }
}

TEST_F(SettingsTabTest, WithoutASystemTrayMinimizeToTrayIsOffAndSaysWhy) {
    // Stored as on, so that the switch shown as off below can come only from the missing tray and
    // not from the setting.
    ASSERT_TRUE(settings().setMinimizeToTray(true).ok());
    trayAvailable = false;
    SettingsTab tab(services());
    ThemeSettingsPage page(services());
    // The same row stands on both screens and must behave alike. The casts give the list one
    // element type.
    for (QWidget* screen : {static_cast<QWidget*>(tab.content()), static_cast<QWidget*>(&page)}) {
        SettingTile* row = tile(screen, QStringLiteral("minimizeToTray"));
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->isEnabled());
        EXPECT_FALSE(switchShown(screen, QStringLiteral("minimizeToTray")));
        EXPECT_EQ(row->subtitleLabel()->text(), t().settingsTab.general.noTray());
        EXPECT_EQ(row->findChild<ToggleSwitch*>()->accessibleDescription(), t().settingsTab.general.noTray());
        // The switch shows off while the store says on, so a tap that got through could overwrite
        // the user's choice.
        row->click();
        EXPECT_TRUE(stored().minimizeToTray);  // left as stored for a desktop that has a tray
    }
}

TEST_F(SettingsTabTest, AboutRowShowsANewVersionWithoutUserAction) {
    SettingsTab tab(services());
    EXPECT_EQ(tile(tab.content(), QStringLiteral("about"))->subtitleLabel()->text(), QStringLiteral("App information and version"));
    EXPECT_EQ(tab.content()->findChild<QLabel*>(QStringLiteral("badge")), nullptr);
    AppUpdateData update;
    update.versionName = QStringLiteral("2.0.0");
    update.versionCode = 200;
    // Changes the update state behind the tab's back. The row is already built, so it has to
    // follow the provider by itself for the new text and badge to appear.
    container_->appUpdate().setState(update);
    EXPECT_EQ(tile(tab.content(), QStringLiteral("about"))->subtitleLabel()->text(), QStringLiteral("A new version is available"));
    // Stops the test when the badge is missing, as the next line reads its text.
    ASSERT_NE(tab.content()->findChild<QLabel*>(QStringLiteral("badge")), nullptr);
    EXPECT_EQ(tab.content()->findChild<QLabel*>(QStringLiteral("badge"))->text(), QStringLiteral("New"));
    tile(tab.content(), QStringLiteral("about"))->click();
    EXPECT_EQ(aboutOpened, 1);
}

TEST_F(SettingsTabTest, NetworkPageOpensAfterAFailedContextMenuRegistration) {
    SettingsTab tab(services());
    // The registration hook returns false each time, yet the page must still be pushed: the result
    // may not block the way to the settings.
    tile(tab.content(), QStringLiteral("networkSettings"))->click();
    EXPECT_EQ(menuRegistrations, 1);
    EXPECT_EQ(pushed, QStringList{QStringLiteral("Network Settings")});
    tile(tab.content(), QStringLiteral("themeSettings"))->click();
    EXPECT_EQ(pushed.last(), QStringLiteral("Theme Settings"));
}

TEST_F(SettingsTabTest, EveryControlHasASpokenName) {
    SettingsTab tab(services());
    tab.resize(400, 500);
    tab.show();
    // Compared with an empty list and not just counted, so a failure prints the controls
    // concerned.
    EXPECT_EQ(test::badlyNamedControls(&tab), QStringList());
    ThemeSettingsPage theme(services());
    theme.resize(400, 500);
    theme.show();
    EXPECT_EQ(test::badlyNamedControls(&theme), QStringList());
}

// No text of the settings pages is cut off in any language, at the default window and the
// smallest one.
TEST_F(SettingsTabTest, EveryLocalesTextsFitTheirRoom) {
    // Each case hands over a function that builds the screen, not a finished one, so the helper
    // can make it in the language it is checking.
    test::expectTextsFitInEveryLocale(
        {test::windowCase("settings tab", [this] { return std::make_unique<SettingsTab>(services()); }),
         test::windowCase("network settings", [this] { return std::make_unique<NetworkSettingsPage>(services()); }),
         test::windowCase("theme settings", [this] { return std::make_unique<ThemeSettingsPage>(services()); }),
         test::windowCase("language", [this] { return std::make_unique<LanguagePage>(services()); })},
        {kDefaultWindowSize, kMinimumWindowSize});
}

class ThemeSettingsPageTest : public SettingsFixture {};

TEST_F(ThemeSettingsPageTest, BehaviourSwitchesStoreTheirSettings) {
    // All three rows exist under the fixture's defaults: Linux, not Wayland, with a tray. With
    // `wayland` set, the first row would be missing and tile() would return null.
    const std::vector<SwitchCase> cases{
        {"saveWindowPlacement", [](const SettingsState& s) { return s.saveWindowPlacement; }},
        {"minimizeToTray", [](const SettingsState& s) { return s.minimizeToTray; }},
        {"enableAnimations", [](const SettingsState& s) { return s.enableAnimations; }},
    };
    ThemeSettingsPage page(services());
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.tile);
        const QString name = QString::fromLatin1(c.tile);
        const bool before = c.field(stored());
        ASSERT_EQ(switchShown(page.content(), name), before);
        // Only the switch is clicked here, once, so each setting is left flipped.
        tile(page.content(), name)->findChild<ToggleSwitch*>()->click();
        EXPECT_EQ(c.field(stored()), !before);
        EXPECT_EQ(switchShown(page.content(), name), !before);
    }
}

// Storing depends on the start-up entry: the hook runs first, and the setting changes only if it
// succeeds. The row for a minimised start exists only once launching at startup is on.
TEST_F(ThemeSettingsPageTest, LaunchAtStartupWritesTheEntryAndThenShowsTheMinimisedStart) {
    ThemeSettingsPage page(services());
    EXPECT_EQ(tile(page.content(), QStringLiteral("autoStartLaunchMinimized")), nullptr);

    // The entry cannot be written. The hook is asked with true, the store stays off, the switch
    // goes back to off and a toast tells the user.
    autoStartWorks = false;
    tile(page.content(), QStringLiteral("launchAtStartup"))->findChild<ToggleSwitch*>()->click();
    EXPECT_EQ(autoStarts, QList<bool>{true});
    EXPECT_FALSE(stored().launchAtStartup);
    EXPECT_FALSE(switchShown(page.content(), QStringLiteral("launchAtStartup")));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Auto-start setup failed!")});

    autoStartWorks = true;
    // The same click again, now with a working hook, so the difference in outcome comes from the
    // hook's answer alone.
    tile(page.content(), QStringLiteral("launchAtStartup"))->findChild<ToggleSwitch*>()->click();
    EXPECT_TRUE(stored().launchAtStartup);
    EXPECT_TRUE(switchShown(page.content(), QStringLiteral("launchAtStartup")));
    // This row was absent when the page was built, so the page must add it while open. The next
    // line uses it without a check.
    ASSERT_NE(tile(page.content(), QStringLiteral("autoStartLaunchMinimized")), nullptr);
    tile(page.content(), QStringLiteral("autoStartLaunchMinimized"))->findChild<ToggleSwitch*>()->click();
    EXPECT_TRUE(stored().autoStartLaunchMinimized);
    EXPECT_TRUE(switchShown(page.content(), QStringLiteral("autoStartLaunchMinimized")));
}

// Window placement is offered except on Wayland, and launching at startup except on macOS. The
// tray and animation rows are there in each case.
TEST_F(ThemeSettingsPageTest, SwitchesFollowThePlatform) {
    struct Case {
        Platform platform;
        bool wayland, placement, launch;
    };
    for (const Case& c : {Case{Platform::Linux, false, true, true}, Case{Platform::Linux, true, false, true},
                          Case{Platform::Windows, false, true, true}, Case{Platform::MacOs, false, true, false}}) {
        // The last digit tells the two Linux cases apart: for a platform numbered n the trace
        // reads n0 without Wayland and n1 with it.
        SCOPED_TRACE(static_cast<int>(c.platform) * 10 + c.wayland);
        // Set before the page is built, because the page decides from the hook's answer which rows
        // to make.
        wayland = c.wayland;
        ThemeSettingsPage page(services(c.platform));
        EXPECT_EQ(tile(page.content(), QStringLiteral("saveWindowPlacement")) != nullptr, c.placement);
        EXPECT_EQ(tile(page.content(), QStringLiteral("launchAtStartup")) != nullptr, c.launch);
        EXPECT_NE(tile(page.content(), QStringLiteral("minimizeToTray")), nullptr);
        EXPECT_NE(tile(page.content(), QStringLiteral("enableAnimations")), nullptr);
    }
}

TEST_F(ThemeSettingsPageTest, ThemeAndColourDialogsStoreTheChoice) {
    ThemeSettingsPage page(services());
    chooseAnswer = std::nullopt;  // dismissed
    tile(page.content(), QStringLiteral("theme"))->click();
    // The labels are recorded even though the dialog was dismissed. Their order matters, because
    // the answer comes back as an index into them.
    EXPECT_EQ(askedLabels, (QStringList{QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")}));
    EXPECT_EQ(stored().theme, ThemeMode::system);

    // Index 2 of System, Light, Dark is Dark.
    chooseAnswer = 2;
    tile(page.content(), QStringLiteral("theme"))->click();
    EXPECT_EQ(stored().theme, ThemeMode::dark);
    EXPECT_EQ(askedTitles.last(), QStringLiteral("Choose theme"));

    // The last of twelve entries, index 11, is Gray. An entry added or moved in the list changes
    // what this index stores.
    chooseAnswer = 11;
    tile(page.content(), QStringLiteral("color"))->click();
    EXPECT_EQ(askedTitles.last(), QStringLiteral("Choose color"));
    EXPECT_EQ(askedLabels.size(), 12);
    EXPECT_EQ(askedLabels.first(), QStringLiteral("System"));
    EXPECT_EQ(askedLabels.last(), QStringLiteral("Gray"));
    EXPECT_EQ(stored().colorMode, ColorMode::gray);
    // The row has to speak the chosen colour as well, since a colour by itself tells a screen
    // reader nothing.
    EXPECT_EQ(tile(page.content(), QStringLiteral("color"))->accessibleDescription(), QStringLiteral("Gray"));
}
// The language is chosen from the main settings page itself, not only under Theme Settings.
TEST_F(SettingsTabTest, TheLanguageEntryOpensTheLanguageScreen) {
    SettingsTab tab(services());
    SettingTile* language = tile(tab.content(), QStringLiteral("language"));
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->accessibleName(), QStringLiteral("Language"));
    language->click();
    EXPECT_EQ(pushed.last(), QStringLiteral("Language"));
    // Calling back() on an empty list is undefined, so the test stops here if nothing was pushed.
    ASSERT_FALSE(pages.empty());
    // The hook keeps pages as plain widgets. The cast gives null for another type, so this proves
    // which page was opened and not only its title.
    EXPECT_NE(dynamic_cast<LanguagePage*>(pages.back().get()), nullptr);
}


class LanguagePageTest : public SettingsFixture {};

TEST_F(LanguagePageTest, ListsEveryLanguageByItsOwnNameAndStoresTheChoice) {
    LanguagePage page(services());
    QStringList names;
    // Collects each tile in the page, so a language added to or dropped from the page makes the
    // comparison fail, as does a change of order.
    for (const SettingTile* row : page.content()->findChildren<SettingTile*>()) names << row->titleLabel()->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("System"), QStringLiteral("English"), QStringLiteral("اللغة العربية"),
                                  QStringLiteral("日本語"), QStringLiteral("한국어"), QStringLiteral("Русский"),
                                  QStringLiteral("简体中文"), QStringLiteral("繁體中文\u2004–\u2004香港"),
                                  QStringLiteral("繁體中文\u2004–\u2004台灣")}));
    // Finds the mark and returns the name of the row that holds it, so the mark must be a direct
    // child of its row. Without a mark the name is empty.
    const auto marked = [&page] {
        const QLabel* mark = page.content()->findChild<QLabel*>(QStringLiteral("selectedMark"));
        return mark ? mark->parentWidget()->objectName() : QString();
    };
    EXPECT_EQ(marked(), QStringLiteral("system"));

    // Language rows carry the language tag as their object name, and the entry for no fixed
    // language is named "system".
    page.content()->findChild<SettingTile*>(QStringLiteral("zh-CN"))->click();
    EXPECT_EQ(stored().locale, AppLocale::zhCn);
    // Exactly one call: opening the page applied nothing and the choice applied once. It also
    // makes back() valid.
    ASSERT_EQ(appliedLocales.size(), 1u);
    EXPECT_EQ(appliedLocales.back(), AppLocale::zhCn);
    EXPECT_EQ(marked(), QStringLiteral("zh-CN"));

    // Stays open while the choice below is made on the other page. Its subtitle changes from the
    // Chinese name to "System" only if it follows the shared settings.
    ThemeSettingsPage theme(services());
    EXPECT_EQ(tile(theme.content(), QStringLiteral("language"))->subtitleLabel()->text(), QStringLiteral("简体中文"));

    page.content()->findChild<SettingTile*>(QStringLiteral("system"))->click();
    // Following the system is stored as no locale at all, and the hook likewise receives an empty
    // value and not a language.
    EXPECT_FALSE(stored().locale);
    EXPECT_EQ(appliedLocales.back(), std::nullopt);
    EXPECT_EQ(marked(), QStringLiteral("system"));
    EXPECT_EQ(tile(theme.content(), QStringLiteral("language"))->subtitleLabel()->text(), QStringLiteral("System"));
}

// The settings screens speak the window's language: no Chinese shown or spoken in an English or
// an Arabic window, also in the colour and theme choices, and the Arabic labels follow the
// mirrored layout.
TEST_F(SettingsTabTest, TheSettingsScreensShowOnlyTheWindowsLanguage) {
    storeFreePort();
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        // Set directly, because the fixture's applyLocale hook only records. It comes before the
        // screens are built, so their texts are made in this language.
        locales.setLocale(locale);
        // Functions and not widgets, so each language gets newly built screens.
        const std::vector<std::pair<const char*, std::function<QWidget*()>>> screens{
            {"settings tab", [this] { return new SettingsTab(services()); }},
            {"theme settings", [this] { return new ThemeSettingsPage(services()); }},
            {"network settings", [this] { return new NetworkSettingsPage(services()); }},
        };
        for (const auto& [name, make] : screens) {
            SCOPED_TRACE(name);
            const std::unique_ptr<QWidget> screen(make());
            screen->resize(kDefaultWindowSize);
            screen->show();
            // The condition is never true, so this handles events for the whole time given and
            // lets the shown screen settle before its texts are read.
            test::processEventsUntil([] { return false; }, 20);
            EXPECT_EQ(test::cjkTexts(screen.get()), QStringList{});
            // Arabic reads from right to left, so a label pinned to the left would stay behind
            // when the layout is mirrored. English has no such case.
            if (locale == AppLocale::ar) {
                EXPECT_EQ(test::labelsFixedLeft(screen.get()), QStringList{});
            }
        }
        ThemeSettingsPage theme(services());
        // chooseAnswer is empty, so both dialogs are dismissed: their texts are recorded and no
        // setting changes.
        theme.chooseTheme();
        theme.chooseColor();
        for (const QString& text : askedTitles + askedLabels) EXPECT_FALSE(test::holdsCjk(text)) << text.toStdString();
    }
    // The locale settings are one instance for the whole process. Left in Arabic, they would break
    // later tests that compare English texts.
    locales.setLocale(AppLocale::en);
}

}  // namespace
}  // namespace qm
