/*
 * Assembles the AppTheme that screens draw with. getTheme first obtains a scheme, dynamic or
 * generated from the mode's source colour, and then derives the remaining values from it, from
 * fixed colours and from whether the platform is a desktop. The helpers for tinting and font
 * choice can also be used alone.
 */
#include "ui/theme/theme.h"

#include "ui/theme/dynamic_colors.h"

#include <QFontDatabase>
#include <QStringList>

#include <array>
#include <cmath>
#include <utility>

namespace qm {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kNight = 0xFF222831;

QRgb rgbWithOpacity(QRgb color, double opacity) {
    return qRgba(qRed(color), qGreen(color), qBlue(color), static_cast<int>(std::lround(255.0 * opacity)));
}

// Opacity of the tint at the standard elevations; linear in between, the last beyond.
double tintOpacity(double elevation) {
    // Pairs of elevation and opacity, in rising order, which the search below relies on. Elevation
    // 2 lies halfway between 1 and 3 and gives 0.065.
    static constexpr std::array<std::pair<double, double>, 6> steps{
        {{0, 0.0}, {1, 0.05}, {3, 0.08}, {6, 0.11}, {8, 0.12}, {12, 0.14}}};
    if (elevation <= 0) return 0.0;
    // Starting at 1 keeps steps[i - 1] valid; elevations up to 0 have already returned.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const auto [upper, upperOpacity] = steps[i];
        if (elevation <= upper) {
            const auto [lower, lowerOpacity] = steps[i - 1];
            return lowerOpacity + (upperOpacity - lowerOpacity) * (elevation - lower) / (upper - lower);
        }
    }
    return steps.back().second;
}

}  // namespace

QRgb sourceColor(ColorMode mode) {
    switch (mode) {
        case ColorMode::system: return 0xFF5FBDFF;
        case ColorMode::blue: return 0xFF2196F3;
        case ColorMode::green: return 0xFF4CAF50;
        case ColorMode::purple: return 0xFF9C27B0;
        case ColorMode::orange: return 0xFFFF9800;
        case ColorMode::pink: return 0xFFE91E63;
        case ColorMode::red: return 0xFFF44336;
        case ColorMode::teal: return 0xFF009688;
        case ColorMode::cyan: return 0xFF00BCD4;
        case ColorMode::indigo: return 0xFF3F51B5;
        case ColorMode::amber: return 0xFFFFC107;
        case ColorMode::gray: return 0xFF9E9E9E;
    }
    // Reached only by a value outside the listed modes, which then gets the blue of
    // ColorMode::blue.
    return 0xFF2196F3;
}

ColorScheme colorSchemeFor(ColorMode mode, Brightness brightness, const DynamicColors* dynamicColors) {
    // `dynamicColors` may be null, and other modes ignore it even when it is given.
    if (mode == ColorMode::system && dynamicColors) {
        return brightness == Brightness::light ? dynamicColors->light : dynamicColors->dark;
    }
    return ColorScheme::fromSeed(sourceColor(mode), brightness);
}

// The tint's own alpha has no effect, and the result keeps the alpha of `color`. At elevation 1, a
// channel of 255 under a tint of 0 becomes 242.
QRgb applySurfaceTint(QRgb color, QRgb tint, double elevation) {
    const double opacity = tintOpacity(elevation);
    const auto blend = [opacity](int base, int over) {
        return static_cast<int>(std::lround(base + (over - base) * opacity));
    };
    return qRgba(blend(qRed(color), qRed(tint)), blend(qGreen(color), qGreen(tint)), blend(qBlue(color), qBlue(tint)),
                 qAlpha(color));
}

QString systemChineseFontFamily() {
    // The fonts are searched once, on the first call, so a font installed later is not noticed.
    // Qt's font database needs the application object to exist by then. The list is in order of
    // preference.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString& candidate :
             {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
              QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
              QStringLiteral("Droid Sans Fallback"), QStringLiteral("AR PL UMing CN")}) {
            if (installed.contains(candidate)) return candidate;
        }
        return QString();
    }();
    return family;
}

AppTheme getTheme(ColorMode mode, Brightness brightness, const DynamicColors* dynamicColors, Platform platform) {
    const bool desktop = checkPlatformIsDesktop(platform);
    AppTheme theme;
    theme.scheme = colorSchemeFor(mode, brightness, dynamicColors);
    const ColorScheme& s = theme.scheme;
    // Taken from the scheme rather than the argument, so the fixed colours below match the scheme
    // actually in use.
    const bool dark = s.brightness == Brightness::dark;

    // Generated schemes always have a secondary container; it fills and frames the text fields.
    theme.inputFill = s.secondaryContainer;
    theme.inputBorder = s.secondaryContainer;

    theme.dialogBackground = s.surface;
    theme.dialogSurfaceTint = s.surfaceTint;
    theme.dialogTitleColor = s.onSurface;
    // The opacity becomes an alpha of 230, rounded from 229.5.
    theme.dialogContentColor = rgbWithOpacity(s.onSurface, 0.9);

    theme.navigationIconsWhite = dark;
    // Left empty in light schemes, so users of the theme must check for a value.
    if (dark) theme.elevatedButtonForeground = kWhite;
    theme.elevatedButtonPadding = desktop ? QMargins(16, 16, 16, 16) : QMargins(16, 8, 16, 8);
    theme.buttonPadding = desktop ? QMargins(16, 16, 16, 16) : QMargins(16, 10, 16, 10);

    theme.fontFamily = systemChineseFontFamily();

    theme.onBg = dark ? kWhite : kNight;
    theme.bg = dark ? kNight : kWhite;
    // Desktop title bars use fixed greys, whatever the colour mode; elsewhere the bar takes the
    // scheme's background.
    theme.titlebarBgColor = desktop ? (dark ? 0xFF131313 : 0xFFFAFAFA) : s.background;
    theme.chatListItemTitleColor = dark ? 0xFFE4E4E4 : s.onBackground;
    // Each entry is colour, offset and blur, with spread left at 0. The colour's first byte is its
    // opacity: 0x4C is about 30 % black, 0x0C about 5 %.
    theme.cardShadow = dark ? std::vector<BoxShadow>{{0x4C000000, {0, 8}, 15}}
                            : std::vector<BoxShadow>{{0x0C000000, {0, 4}, 10}};
    theme.elevatedShadow = dark ? std::vector<BoxShadow>{{0x66000000, {0, 15}, 25}}
                                : std::vector<BoxShadow>{{0x19000000, {0, 10}, 20}};
    // The card colour of the design system is the surface.
    theme.cardColorWithElevation = applySurfaceTint(s.surface, s.surfaceTint, 1);
    return theme;
}

}  // namespace qm
