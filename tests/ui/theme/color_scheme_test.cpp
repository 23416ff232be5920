/*
 * Checks the theme's colours from the bottom up: conversion between ARGB and the CAM16 values,
 * then the tones of a single palette, then whole light and dark schemes, and last the choice of a
 * scheme for a colour mode. Tone is measured throughout as L*, from 0 for black to 100 for white,
 * and compared with a small tolerance because colours are rounded to 8 bits per channel. Hues are
 * angles, so they are compared through a helper that knows the circle. The tests share no state
 * and can run in any order.
 */
#include "ui/theme/cam16.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/dynamic_colors.h"
#include "ui/theme/theme.h"
#include "ui/theme/tonal_palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm {
namespace {

// The shorter way round the circle, from 0 to 180 degrees. For 350 and 10 the plain difference is
// 340, and 360 - 340 = 20 is returned. The remainder lets an argument go past 360: 20 against 380
// differs by 360, which becomes 0.
double hueDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(Cam16, ConvertsColoursThereAndBackUnchanged) {
    for (const QRgb color : {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF2196F3u,
                             0xFF9E9E9Eu, 0xFFFFC107u, 0xFF222831u, 0xFF7F3F1Fu}) {
        const Cam16 cam = Cam16::fromArgb(color);
        // Exact equality is possible because the way back ends in whole 8-bit channels, which
        // absorbs the small errors of the floating-point steps.
        EXPECT_EQ(Cam16::fromJch(cam.j, cam.chroma, cam.hue).toArgb(), color) << std::hex << color;
    }
}

TEST(Cam16, ToneIsLstar) {
    EXPECT_NEAR(lstarFromArgb(0xFF000000), 0.0, 1e-9);
    EXPECT_NEAR(lstarFromArgb(0xFFFFFFFF), 100.0, 1e-3);
    // Near this grey one step of the channels moves L* by about 0.4, so a tolerance of 0.5 leaves
    // room for little more than one step.
    EXPECT_NEAR(lstarFromArgb(0xFF777777), 50.0, 0.5);
    for (const double tone : {0.0, 10.0, 50.0, 99.0}) EXPECT_NEAR(lstarFromArgb(argbFromLstar(tone)), tone, 0.5);
}

TEST(TonalPalette, EveryToneHasItsLstarAndKeepsTheHueWhereTheGamutAllows) {
    const TonalPalette palette(Hct::fromArgb(0xFF2196F3).hue, 48);
    for (const int tone : {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 99, 100}) {
        const QRgb color = palette.tone(tone);
        EXPECT_NEAR(lstarFromArgb(color), tone, 0.6) << tone;
        // Close to black and white hardly any chroma fits in the gamut, and rounding an almost
        // grey colour can turn its hue far. Tones 0, 95, 99 and 100 are therefore checked for
        // lightness only.
        if (tone >= 10 && tone <= 90) {
            EXPECT_LT(hueDistance(Hct::fromArgb(color).hue, palette.hue()), 4.0) << tone;
        }
    }
    // The ends must be pure black and white, whatever the hue and chroma of the palette.
    EXPECT_EQ(palette.tone(0), 0xFF000000u);
    EXPECT_EQ(palette.tone(100), 0xFFFFFFFFu);
}

TEST(TonalPalette, ChromaOutsideTheGamutIsReducedNotTheTone) {
    // Yellow cannot be dark and vivid at once: the tone holds, the chroma gives way.
    const QRgb color = solveHct(Hct::fromArgb(0xFFFFFF00).hue, 120, 20);
    EXPECT_NEAR(lstarFromArgb(color), 20, 0.6);
    // Only a chroma below the requested 120 is demanded; how much is left depends on the gamut at
    // tone 20.
    EXPECT_LT(Hct::fromArgb(color).chroma, 120);
}

// One row of the table below. The pointer to member lets the same row read its colour from a light
// and a dark scheme, and the name serves only the failure message.
struct SchemeTones {
    const char* role;
    QRgb ColorScheme::*color;
    int light;
    int dark;
};

TEST(ColorScheme, EveryRoleHasTheToneOfItsBrightness) {
    const SchemeTones roles[] = {
        {"primary", &ColorScheme::primary, 40, 80},
        {"onPrimary", &ColorScheme::onPrimary, 100, 20},
        {"primaryContainer", &ColorScheme::primaryContainer, 90, 30},
        {"secondaryContainer", &ColorScheme::secondaryContainer, 90, 30},
        {"onSecondaryContainer", &ColorScheme::onSecondaryContainer, 10, 90},
        {"tertiary", &ColorScheme::tertiary, 40, 80},
        {"error", &ColorScheme::error, 40, 80},
        {"background", &ColorScheme::background, 99, 10},
        {"onSurface", &ColorScheme::onSurface, 10, 90},
        {"surfaceVariant", &ColorScheme::surfaceVariant, 90, 30},
        {"outline", &ColorScheme::outline, 50, 60},
        {"inverseSurface", &ColorScheme::inverseSurface, 20, 90},
        {"inversePrimary", &ColorScheme::inversePrimary, 80, 40},
    };
    // Seeds as different as amber and gray must give the same tones: primary is 40 in light and 80
    // in dark for each of them, since the seed may change hue and chroma but not lightness.
    for (const ColorMode mode : {ColorMode::blue, ColorMode::amber, ColorMode::gray, ColorMode::pink}) {
        const ColorScheme light = ColorScheme::fromSeed(sourceColor(mode), Brightness::light);
        const ColorScheme dark = ColorScheme::fromSeed(sourceColor(mode), Brightness::dark);
        for (const SchemeTones& role : roles) {
            EXPECT_NEAR(lstarFromArgb(light.*role.color), role.light, 0.6) << enumName(mode).toStdString() << " light "
                                                                            << role.role;
            EXPECT_NEAR(lstarFromArgb(dark.*role.color), role.dark, 0.6) << enumName(mode).toStdString() << " dark "
                                                                          << role.role;
        }
        EXPECT_EQ(light.surfaceTint, light.primary);
        EXPECT_EQ(light.brightness, Brightness::light);
        EXPECT_EQ(dark.brightness, Brightness::dark);
    }
}

// Adding 60 to a seed hue above 300 passes 360, which hueDistance allows for, so the sum is not
// reduced here.
TEST(ColorScheme, PrimaryFollowsTheSeedHueAndTertiaryIsTurnedSixtyDegrees) {
    for (const QRgb seed : {0xFF2196F3u, 0xFF4CAF50u, 0xFFF44336u, 0xFF9C27B0u, 0xFF009688u}) {
        const double hue = Hct::fromArgb(seed).hue;
        const ColorScheme scheme = ColorScheme::fromSeed(seed, Brightness::light);
        EXPECT_LT(hueDistance(Hct::fromArgb(scheme.primary).hue, hue), 4.0) << std::hex << seed;
        EXPECT_LT(hueDistance(Hct::fromArgb(scheme.tertiaryContainer).hue, hue + 60), 6.0) << std::hex << seed;
        // The surface stays nearly neutral however vivid the seed is.
        EXPECT_LT(Hct::fromArgb(scheme.surface).chroma, 6.0);
    }
}

TEST(ColorMode, SourceColours) {
    const std::pair<ColorMode, QRgb> expected[] = {
        {ColorMode::system, 0xFF5FBDFF}, {ColorMode::blue, 0xFF2196F3},   {ColorMode::green, 0xFF4CAF50},
        {ColorMode::purple, 0xFF9C27B0}, {ColorMode::orange, 0xFFFF9800}, {ColorMode::pink, 0xFFE91E63},
        {ColorMode::red, 0xFFF44336},    {ColorMode::teal, 0xFF009688},   {ColorMode::cyan, 0xFF00BCD4},
        {ColorMode::indigo, 0xFF3F51B5}, {ColorMode::amber, 0xFFFFC107},  {ColorMode::gray, 0xFF9E9E9E},
    };
    // Compares whole ARGB values, so the opaque alpha is part of what is expected.
    for (const auto& [mode, color] : expected) EXPECT_EQ(sourceColor(mode), color) << enumName(mode).toStdString();
}

TEST(ColorMode, SystemUsesTheDynamicSchemesWhenThereAreAny) {
    const std::shared_ptr<const DynamicColors> dynamic = getDynamicColors();
    // Stops the test here on a null pointer, because the lines below dereference it.
    ASSERT_TRUE(dynamic);
    // Alpha plays no part: the light scheme is that of the opaque 0x00B2B3.
    EXPECT_EQ(dynamic->light, ColorScheme::fromSeed(0xFF00B2B3, Brightness::light));
    EXPECT_EQ(dynamic->dark, ColorScheme::fromSeed(0xFF9C27B0, Brightness::dark));

    EXPECT_EQ(colorSchemeFor(ColorMode::system, Brightness::light, dynamic.get()), dynamic->light);
    EXPECT_EQ(colorSchemeFor(ColorMode::system, Brightness::dark, dynamic.get()), dynamic->dark);
    // Without dynamic colours the system mode falls back to its own source colour, the same
    // 0xFF5FBDFF as in the table of the test above.
    EXPECT_EQ(colorSchemeFor(ColorMode::system, Brightness::light, nullptr),
              ColorScheme::fromSeed(0xFF5FBDFF, Brightness::light));
    EXPECT_EQ(colorSchemeFor(ColorMode::system, Brightness::dark, nullptr),
              ColorScheme::fromSeed(0xFF5FBDFF, Brightness::dark));
    // Other modes ignore the dynamic colours.
    EXPECT_EQ(colorSchemeFor(ColorMode::gray, Brightness::light, dynamic.get()),
              ColorScheme::fromSeed(0xFF9E9E9E, Brightness::light));
}

}  // namespace
}  // namespace qm
