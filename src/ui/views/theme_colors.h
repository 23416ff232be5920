#pragma once

#include <QColor>

class QWidget;

namespace qm {

// The colours the screens draw with, read from the application's palette so that they follow the
// theme and its light or dark mode.
struct ThemeColors {
    QColor primary;
    QColor onPrimary;     // text and icons on the primary colour
    QColor background;    // the page
    QColor surface;       // cards and hovered items
    QColor onBackground;  // body text
    QColor muted;         // secondary text and idle icons
    QColor outline;
    QColor inputFill;     // filled fields and thumbnail boxes
    QColor error;         // destructive controls and failures
    QColor warning;       // what waits for the user
    bool dark = false;
};

ThemeColors themeColors(const QWidget* widget = nullptr);

// `color` with its alpha set to `opacity` (0..1).
QColor withOpacity(QColor color, qreal opacity);

// "#AARRGGBB" for style sheets, alpha included.
QString cssColor(const QColor& color);

}  // namespace qm
