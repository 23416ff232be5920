/*
 * Pins the values getTheme returns for a given colour mode, brightness and platform, then follows
 * them into Qt through paletteFor and styleSheetFor. The theme cases compare plain values and name
 * the platform themselves, so the desktop and mobile rules can be checked in one run. The snack
 * bar case needs a shown window and a running event loop, because it looks at live widgets after
 * one message has replaced another.
 */
#include "support/event_loop.h"
#include "ui/theme/snack_bar.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_style.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(GetTheme, FixedColoursAndShadowsFollowTheSchemeBrightness) {
    const AppTheme light = getTheme(ColorMode::blue, Brightness::light, nullptr, Platform::Linux);
    EXPECT_EQ(light.onBg, 0xFF222831u);
    EXPECT_EQ(light.bg, 0xFFFFFFFFu);
    EXPECT_EQ(light.titlebarBgColor, 0xFFFAFAFAu);
    EXPECT_EQ(light.chatListItemTitleColor, light.scheme.onBackground);
    // Colours are ARGB, so 0x0C000000 is black at alpha 12 of 255, about 5 %. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(light.cardShadow, (std::vector<BoxShadow>{{0x0C000000, {0, 4}, 10}}));
    EXPECT_EQ(light.elevatedShadow, (std::vector<BoxShadow>{{0x19000000, {0, 10}, 20}}));

    const AppTheme dark = getTheme(ColorMode::blue, Brightness::dark, nullptr, Platform::Linux);
    EXPECT_EQ(dark.onBg, 0xFFFFFFFFu);
    EXPECT_EQ(dark.bg, 0xFF222831u);
    EXPECT_EQ(dark.titlebarBgColor, 0xFF131313u);
    // The dark title colour is a fixed grey, while the light one above follows the scheme's
    // onBackground.
    EXPECT_EQ(dark.chatListItemTitleColor, 0xFFE4E4E4u);
    EXPECT_EQ(dark.cardShadow, (std::vector<BoxShadow>{{0x4C000000, {0, 8}, 15}}));
    EXPECT_EQ(dark.elevatedShadow, (std::vector<BoxShadow>{{0x66000000, {0, 15}, 25}}));

    // On mobile the title bar takes the scheme's background.
    EXPECT_EQ(getTheme(ColorMode::blue, Brightness::dark, nullptr, Platform::Android).titlebarBgColor,
              dark.scheme.background);
}

TEST(GetTheme, ControlShapes) {
    // QMargins takes left, top, right, bottom, so Android differs from the desktops only in its
    // vertical padding: 10 for buttons and 8 for elevated ones.
    struct Case {
        Platform platform;
        QMargins buttons;
        QMargins elevated;
    };
    for (const Case& c : {Case{Platform::Linux, {16, 16, 16, 16}, {16, 16, 16, 16}},
                          Case{Platform::Windows, {16, 16, 16, 16}, {16, 16, 16, 16}},
                          Case{Platform::Android, {16, 10, 16, 10}, {16, 8, 16, 8}}}) {
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            const AppTheme theme = getTheme(ColorMode::teal, brightness, nullptr, c.platform);
            EXPECT_EQ(theme.buttonPadding, c.buttons);
            EXPECT_EQ(theme.elevatedButtonPadding, c.elevated);
            EXPECT_EQ(theme.buttonRadius, 10);
            // One text-field rule for both brightnesses: filled and framed with the secondary container.
            EXPECT_EQ(theme.inputFill, theme.scheme.secondaryContainer);
            EXPECT_EQ(theme.inputBorder, theme.scheme.secondaryContainer);
            EXPECT_EQ(theme.inputPadding, QMargins(10, 0, 10, 0));
            EXPECT_EQ(theme.inputRadius, 5);
            EXPECT_EQ(theme.dialogBackground, theme.scheme.surface);
            EXPECT_EQ(theme.dialogRadius, 16);
            EXPECT_EQ(qAlpha(theme.dialogContentColor), 230);
            EXPECT_EQ(theme.navigationIconsWhite, brightness == Brightness::dark);
            // The foreground is an optional that is set in the dark theme and empty in the light
            // one.
            EXPECT_EQ(theme.elevatedButtonForeground.has_value(), brightness == Brightness::dark);
        }
    }
}

// The first check fixes the inputs of the card colour (surface, primary, elevation 1); the rest
// pin applySurfaceTint itself by laying black over white.
TEST(GetTheme, CardColourIsTheSurfaceTintedAtElevationOne) {
    const AppTheme theme = getTheme(ColorMode::red, Brightness::light, nullptr, Platform::Linux);
    EXPECT_EQ(theme.cardColorWithElevation, applySurfaceTint(theme.scheme.surface, theme.scheme.primary, 1));
    EXPECT_EQ(applySurfaceTint(0xFFFFFFFF, 0xFF000000, 0), 0xFFFFFFFFu);
    EXPECT_EQ(applySurfaceTint(0xFFFFFFFF, 0xFF000000, 1), qRgb(242, 242, 242));  // 5 %
    // The result is rounded, not cut off: 255 less 8 % is 234.6 and gives 235.
    EXPECT_EQ(applySurfaceTint(0xFFFFFFFF, 0xFF000000, 3), qRgb(235, 235, 235));  // 8 %
    EXPECT_EQ(applySurfaceTint(0xFFFFFFFF, 0xFF000000, 40), qRgb(219, 219, 219));  // 14 % at most
}

TEST(ThemeStyle, PaletteAndStyleSheetUseTheSchemeColours) {
    const AppTheme theme = getTheme(ColorMode::green, Brightness::dark, nullptr, Platform::Linux);
    const QPalette palette = paletteFor(theme);
    EXPECT_EQ(palette.color(QPalette::Window).rgba(), theme.scheme.background);
    EXPECT_EQ(palette.color(QPalette::WindowText).rgba(), theme.scheme.onBackground);
    EXPECT_EQ(palette.color(QPalette::Highlight).rgba(), theme.scheme.primary);
    EXPECT_EQ(palette.color(QPalette::ToolTipBase).rgba(), theme.scheme.inverseSurface);
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text).alpha(), 97);

    const QString sheet = styleSheetFor(theme);
    // Builds the sheet's notation for an opaque colour; the alpha is written out as 1.000, so a
    // translucent colour would not match.
    const auto rgba = [](QRgb c) {
        return QStringLiteral("rgba(%1, %2, %3, 1.000)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
    };
    EXPECT_TRUE(sheet.contains(rgba(theme.inputFill)));
    EXPECT_TRUE(sheet.contains(rgba(theme.scheme.primary)));
    EXPECT_TRUE(sheet.contains(rgba(theme.bg)));
    // Style sheets list padding as top, right, bottom, left, so QMargins(10, 0, 10, 0) reads 0px
    // 10px 0px 10px here.
    EXPECT_TRUE(sheet.contains(QStringLiteral("border-radius: 5px; padding: 0px 10px 0px 10px")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("border-radius: 10px; padding: 16px 16px 16px 16px")));
}

// The search goes through all descendants, and isVisible() also needs every ancestor to be shown,
// so a bar inside a hidden widget is left out.
QStringList visibleTexts(QWidget& window, const QString& name) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>(name)) {
        if (label->isVisible()) texts.append(label->text());
    }
    return texts;
}

TEST(SnackBar, TheSecondReplacesTheFirst) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    // A child added to a window already on screen stays hidden until shown. A bar placed inside it
    // would be invisible, so the checks below hold only if the bar belongs to the window.
    auto* child = new QWidget(&window);

    showSnackBar(child, QStringLiteral("first"));
    showSnackBar(child, QStringLiteral("second"));
    // The condition is never true, so events run for the whole 50 ms and the replaced bar has time
    // to go.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(visibleTexts(window, QStringLiteral("qm_snack_bar")), QStringList{QStringLiteral("second")});

    // It sits at the bottom of the window.
    const QList<QLabel*> bars = window.findChildren<QLabel*>(QStringLiteral("qm_snack_bar"));
    // Hidden bars count here too, so the first one must be deleted and not just hidden. The
    // assertion also guards front() against an empty list.
    ASSERT_EQ(bars.size(), 1);
    // QRect::bottom() is top + height - 1, so a bar 16 px above the edge of a 400 px window ends
    // at 383.
    EXPECT_EQ(bars.front()->geometry().bottom(), 400 - 16 - 1);
}

}  // namespace
}  // namespace qm
