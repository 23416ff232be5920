// Pictures of the settings pages for a person to look at: the settings tab, the network, theme,
// language and licence pages, in English and Arabic, at the default and the smallest window. Runs only when
// QM_SCREENSHOT_DIR names the folder to write them to; otherwise skipped. The pictures of pages
// switched to another language while shown check themselves and run always.
#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "settings_fixture.h"
#include "support/event_loop.h"
#include "support/language_switch.h"
#include "ui/shell/shell_navigator.h"
#include "ui/views/setting_tile.h"
#include "ui/settings/library_licences_page.h"
#include "ui/settings/network_settings_page.h"
#include "ui/settings/settings_tab.h"
#include "ui/settings/theme_settings_page.h"
#include "ui/theme/theme_style.h"
#include "ui/window/window_dimensions_controller.h"
#include "ui/window/window_language.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

#include <functional>

namespace qm {
namespace {

class SettingsScreenshots : public test::SettingsFixture {
protected:
    void SetUp() override {
        folder_ = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (folder_.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
        SettingsFixture::SetUp();
        QDir().mkpath(folder_);
        const bool dark = !qEnvironmentVariable("QM_SCREENSHOT_DARK").isEmpty();
        applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
    }
    void TearDown() override {
        if (folder_.isEmpty()) return;
        LocaleSettings::instance().setLocale(AppLocale::en);
        SettingsFixture::TearDown();
    }

    void save(QWidget& widget, const QString& name) {
        test::processEventsUntil([] { return false; }, 350);
        EXPECT_TRUE(widget.grab().save(folder_ + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
    }

    QString folder_;
};

TEST_F(SettingsScreenshots, EveryPageInEnglishAndArabicAtBothSizes) {
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    const std::vector<std::pair<QString, std::function<QWidget*(SettingsScreenServices)>>> pages = {
        {QStringLiteral("settings"), [](SettingsScreenServices s) { return new SettingsTab(std::move(s)); }},
        {QStringLiteral("settings-network"), [](SettingsScreenServices s) { return new NetworkSettingsPage(std::move(s)); }},
        {QStringLiteral("settings-theme"), [](SettingsScreenServices s) { return new ThemeSettingsPage(std::move(s)); }},
        {QStringLiteral("settings-language"), [](SettingsScreenServices s) { return new LanguagePage(std::move(s)); }},
        {QStringLiteral("settings-licences"), [](SettingsScreenServices) { return new LibraryLicencesPage(); }},
    };
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        locales.setLocale(locale);
        for (const auto& [name, make] : pages) {
            QWidget window;
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(make(services()));
            window.show();
            for (const QSize size : {kDefaultWindowSize, kMinimumWindowSize}) {
                window.resize(size);
                save(window, name + u'-' + languageTag(locale) + (size == kMinimumWindowSize ? QStringLiteral("-smallest") : QString()));
            }
        }
    }
}

// The settings pages as they stand above the shell, opened in English and switched to Arabic and
// back while shown, light and dark: their bars' titles and back buttons and their entries read as
// in pages opened in the new language.
class SettingsLanguageSwitchScreenshots : public test::SettingsFixture {
protected:
    // The shell's page stack with the settings page pushed, and the theme settings page above it
    // when `themePage`, each through its entry as the user opens it.
    std::unique_ptr<QWidget> openSettings(bool themePage) {
        auto navigator = std::make_unique<ShellNavigator>(new QWidget);
        SettingsScreenServices pages = services();
        pages.push = [shown = navigator.get()](QWidget* page, const PageTitle& title) { shown->push(page, title); };
        auto* settings = new SettingsTab(pages);
        navigator->push(settings, [] { return t().general.settingsTooltip(); });
        if (themePage) {
            auto* entry = settings->findChild<SettingTile*>(QStringLiteral("themeSettings"));
            EXPECT_NE(entry, nullptr);
            if (entry) entry->click();
        }
        navigator->resize(kDefaultWindowSize);
        return navigator;
    }
};

TEST_F(SettingsLanguageSwitchScreenshots, OpenSettingsPagesFollowTheSwitch) {
    test::expectSwitchedScreenLooksFresh(QStringLiteral("settings-page"), [this] { return openSettings(false); });
    test::expectSwitchedScreenLooksFresh(QStringLiteral("theme-settings-page"), [this] { return openSettings(true); });
}

}  // namespace
}  // namespace qm
