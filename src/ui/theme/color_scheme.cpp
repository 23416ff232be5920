/*
 * Turns one seed colour into a full set of colour roles. The seed gives only its hue and, for the
 * primary palette, its chroma; lightness comes from the fixed tone picked for each role, so light
 * and dark schemes share palettes and differ in tones.
 */
#include "ui/theme/color_scheme.h"

#include "ui/theme/tonal_palette.h"

#include <algorithm>

namespace qm {

ColorScheme ColorScheme::fromSeed(QRgb source, Brightness brightness) {
    const Hct seed = Hct::fromArgb(source);
    const TonalPalette a1(seed.hue, std::max(48.0, seed.chroma));
    const TonalPalette a2(seed.hue, 16.0);
    // The sum is not wrapped here: a seed hue of 330 is passed on as 390.
    const TonalPalette a3(seed.hue + 60.0, 24.0);
    const TonalPalette n1(seed.hue, 4.0);
    const TonalPalette n2(seed.hue, 8.0);
    const TonalPalette e(25.0, 84.0);

    const bool light = brightness == Brightness::light;
    // Tones of the light scheme and, second, of the dark one.
    const auto pick = [light](const TonalPalette& palette, int lightTone, int darkTone) {
        return palette.tone(light ? lightTone : darkTone);
    };

    ColorScheme s;
    s.brightness = brightness;
    // Each accent follows one pattern: colour 40 with text 100 and container 90 with text 10 in
    // light, 80/20 and 30/90 in dark.
    s.primary = pick(a1, 40, 80);
    s.onPrimary = pick(a1, 100, 20);
    s.primaryContainer = pick(a1, 90, 30);
    s.onPrimaryContainer = pick(a1, 10, 90);
    s.secondary = pick(a2, 40, 80);
    s.onSecondary = pick(a2, 100, 20);
    s.secondaryContainer = pick(a2, 90, 30);
    s.onSecondaryContainer = pick(a2, 10, 90);
    s.tertiary = pick(a3, 40, 80);
    s.onTertiary = pick(a3, 100, 20);
    s.tertiaryContainer = pick(a3, 90, 30);
    s.onTertiaryContainer = pick(a3, 10, 90);
    s.error = pick(e, 40, 80);
    s.onError = pick(e, 100, 20);
    s.errorContainer = pick(e, 90, 30);
    s.onErrorContainer = pick(e, 10, 90);
    s.background = pick(n1, 99, 10);
    s.onBackground = pick(n1, 10, 90);
    s.surface = pick(n1, 99, 10);
    s.onSurface = pick(n1, 10, 90);
    s.surfaceVariant = pick(n2, 90, 30);
    s.onSurfaceVariant = pick(n2, 30, 80);
    s.outline = pick(n2, 50, 60);
    s.outlineVariant = pick(n2, 80, 30);
    s.shadow = n1.tone(0);
    s.scrim = n1.tone(0);
    s.inverseSurface = pick(n1, 20, 90);
    s.onInverseSurface = pick(n1, 95, 20);
    // Primary's tones swapped, which gives the primary of the opposite brightness.
    s.inversePrimary = pick(a1, 80, 40);
    s.surfaceTint = s.primary;
    return s;
}

}  // namespace qm
