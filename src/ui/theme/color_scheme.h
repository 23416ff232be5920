#pragma once

#include <QRgb>

namespace qm {

enum class Brightness { light, dark };

// The colour roles of a generated scheme. Each colour is opaque ARGB.
struct ColorScheme {
    Brightness brightness = Brightness::light;
    QRgb primary = 0, onPrimary = 0, primaryContainer = 0, onPrimaryContainer = 0;
    QRgb secondary = 0, onSecondary = 0, secondaryContainer = 0, onSecondaryContainer = 0;
    QRgb tertiary = 0, onTertiary = 0, tertiaryContainer = 0, onTertiaryContainer = 0;
    QRgb error = 0, onError = 0, errorContainer = 0, onErrorContainer = 0;
    QRgb background = 0, onBackground = 0;
    QRgb surface = 0, onSurface = 0, surfaceVariant = 0, onSurfaceVariant = 0;
    QRgb outline = 0, outlineVariant = 0, shadow = 0, scrim = 0;
    QRgb inverseSurface = 0, onInverseSurface = 0, inversePrimary = 0, surfaceTint = 0;

    bool operator==(const ColorScheme&) const = default;

    // The scheme derived from the tonal palettes of `source`: a primary palette of the source's
    // hue with at least chroma 48, a secondary one of chroma 16, a tertiary one turned 60 degrees
    // with chroma 24, two near-grey neutrals (chroma 4 and 8) and a fixed red error palette.
    static ColorScheme fromSeed(QRgb source, Brightness brightness);
};

}  // namespace qm
