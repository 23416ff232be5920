#include "ui/views/theme_colors.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace qm {
namespace {

QColor mix(const QColor& a, const QColor& b, qreal amountOfB) {
    const auto channel = [amountOfB](int x, int y) { return static_cast<int>(x + (y - x) * amountOfB); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

}  // namespace

ThemeColors themeColors(const QWidget* widget) {
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    ThemeColors colors;
    colors.background = palette.color(QPalette::Window);
    colors.dark = colors.background.lightness() < 128;
    colors.primary = palette.color(QPalette::Highlight);
    colors.onPrimary = palette.color(QPalette::HighlightedText);
    colors.surface = palette.color(QPalette::Base);
    colors.onBackground = palette.color(QPalette::WindowText);
    // Secondary text still reads at 4.5:1 on the page in both modes.
    colors.muted = mix(colors.onBackground, colors.background, 0.36);
    colors.outline = mix(colors.onBackground, colors.background, 0.7);
    colors.inputFill = mix(colors.background, colors.onBackground, colors.dark ? 0.08 : 0.05);
    // The schemes share one fixed red error palette: tone 40 on light, tone 80 on dark.
    colors.error = colors.dark ? QColor(0xFF, 0xB4, 0xAB) : QColor(0xBA, 0x1A, 0x1A);
    // Orange, darkened on light pages to stay readable.
    colors.warning = colors.dark ? QColor(0xFF, 0xA5, 0x00) : QColor(0xA1, 0x5C, 0x00);
    return colors;
}

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QString cssColor(const QColor& color) { return color.name(QColor::HexArgb); }

}  // namespace qm
