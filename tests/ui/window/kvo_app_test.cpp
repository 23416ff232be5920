/*
 * Tests that the application root applies the theme from the settings to the whole QApplication
 * and applies it again when the theme or colour mode changes. Changes go in through the
 * SettingsNotifier, and results are read from the root's theme, the application palette and a
 * count of themeApplied signals.
 */
#include "core/settings/settings_fixture.h"
#include "core/settings/settings_notifier.h"
#include "ui/theme/dynamic_colors.h"
#include "ui/window/kvo_app.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace qm {
namespace {

class KVOAppTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        store_ = open();
        ASSERT_TRUE(store_);
        settings_ = std::make_unique<SettingsNotifier>(*store_, QStringLiteral("Alias"));
    }
    void TearDown() override {
        // The palette and style sheet belong to the one QApplication of the process, so they are
        // reset to keep a theme from reaching the next test.
        QApplication::setPalette(QPalette());
        qApp->setStyleSheet(QString());
        SettingsTest::TearDown();
    }

    std::unique_ptr<PersistenceService> store_;
    std::unique_ptr<SettingsNotifier> settings_;
};

TEST_F(KVOAppTest, RedrawsWhenTheThemeOrColourModeChanges) {
    // Fixes the start at light, so the first palette check does not depend on the desktop's own
    // colours.
    ASSERT_TRUE(settings_->setTheme(ThemeMode::light).ok());
    const auto dynamic = getDynamicColors();
    KVOApp root(*qApp, *settings_, dynamic);
    int applied = 0;
    // Connected after construction, so the count covers later changes only: one for dark, one for
    // the system colours and none for the port.
    QObject::connect(&root, &KVOApp::themeApplied, [&applied] { ++applied; });
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(),
              ColorScheme::fromSeed(0xFF2196F3, Brightness::light).background);

    ASSERT_TRUE(settings_->setTheme(ThemeMode::dark).ok());
    EXPECT_EQ(root.theme().scheme.brightness, Brightness::dark);
    ASSERT_TRUE(settings_->setColorMode(ColorMode::system).ok());
    EXPECT_EQ(root.theme().scheme, dynamic->dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight).rgba(), dynamic->dark.primary);
    ASSERT_TRUE(settings_->setPort(53318).ok());  // other settings leave the theme alone
    EXPECT_EQ(applied, 2);
}

TEST_F(KVOAppTest, TheSystemModeFollowsTheDesktopPalette) {
    // Window and text colours are set as opposites, as on a real desktop. Only the system mode
    // follows them; the fixed modes must ignore a palette that says otherwise.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::WindowText, Qt::black);
    EXPECT_EQ(KVOApp::brightnessFor(ThemeMode::system, dark), Brightness::dark);
    EXPECT_EQ(KVOApp::brightnessFor(ThemeMode::system, light), Brightness::light);
    EXPECT_EQ(KVOApp::brightnessFor(ThemeMode::light, dark), Brightness::light);
    EXPECT_EQ(KVOApp::brightnessFor(ThemeMode::dark, light), Brightness::dark);
}

}  // namespace
}  // namespace qm
