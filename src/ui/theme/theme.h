#pragma once

#include "core/foundation/platform.h"
#include "core/settings/appearance.h"
#include "ui/theme/color_scheme.h"

#include <QMargins>
#include <QPointF>
#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

struct DynamicColors;

struct BoxShadow {
    QRgb color = 0;
    QPointF offset;
    double blur = 0;
    double spread = 0;

    bool operator==(const BoxShadow&) const = default;
};

// Everything the screens draw with: the colour scheme, the shapes of the standard controls and
// the program's fixed colours and shadows.
struct AppTheme {
    ColorScheme scheme;

    // Text fields: filled, with a thin border of the same colour whatever their state.
    QRgb inputFill = 0;
    QRgb inputBorder = 0;
    QMargins inputPadding{10, 0, 10, 0};
    int inputRadius = 5;

    // Dialogs.
    QRgb dialogBackground = 0;
    QRgb dialogSurfaceTint = 0;
    int dialogElevation = 2;
    int dialogRadius = 16;
    QRgb dialogTitleColor = 0;
    int dialogTitleSize = 18;
    int dialogTitleWeight = 600;
    QRgb dialogContentColor = 0;  // on-surface at 90 % opacity
    int dialogContentSize = 14;

    bool navigationIconsWhite = false;
    std::optional<QRgb> elevatedButtonForeground;  // white in dark schemes
    QMargins elevatedButtonPadding;
    QMargins buttonPadding;  // filled and text buttons
    int buttonRadius = 10;

    QString fontFamily;  // the system's Chinese font; empty: the toolkit's default

    // Fixed colours and shadows.
    QRgb onBg = 0;
    QRgb bg = 0;
    QRgb titlebarBgColor = 0;
    QRgb chatListItemTitleColor = 0;
    std::vector<BoxShadow> cardShadow;
    std::vector<BoxShadow> elevatedShadow;
    QRgb cardColorWithElevation = 0;

    bool operator==(const AppTheme&) const = default;
};

// The colour each mode generates its scheme from; `system` names its fallback colour.
QRgb sourceColor(ColorMode mode);

// For `system`: the dynamic scheme of that brightness when there are dynamic colours, else the
// scheme of its fallback colour. Every other mode: the scheme of the mode's colour.
ColorScheme colorSchemeFor(ColorMode mode, Brightness brightness, const DynamicColors* dynamicColors);

AppTheme getTheme(ColorMode mode, Brightness brightness, const DynamicColors* dynamicColors,
                  Platform platform = currentPlatform());

// `color` with `tint` laid over it as a surface at `elevation` (1: 5 %, 3: 8 %, 6: 11 % ...).
QRgb applySurfaceTint(QRgb color, QRgb tint, double elevation);

// The first installed font family among the usual simplified-Chinese desktop fonts; empty when
// none is installed.
QString systemChineseFontFamily();

}  // namespace qm
