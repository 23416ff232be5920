/*
 * Picks a card's colours from its highlight, pressed and hovered state and the widget's current
 * theme, then paints the card with them.
 */
#include "ui/views/list_tile_look.h"

#include "ui/views/theme_colors.h"

#include <QPainter>
#include <QWidget>

namespace qm {

QColor ListTileLook::background(const QWidget* widget) const {
    const ThemeColors colors = themeColors(widget);
    // The order is the precedence: a highlighted card keeps its colour while pressed or hovered,
    // and a press wins over the hover that usually comes with it.
    if (highlight) return *highlight;
    if (pressed) return withOpacity(colors.primary, 0.10);
    if (hovered) return colors.surface;
    return colors.dark ? QColor(0x18, 0x18, 0x18) : QColor(0xF1, 0xF1, 0xF1);
}

QColor ListTileLook::titleColor(const QWidget* widget) const {
    const ThemeColors colors = themeColors(widget);
    return highlight ? colors.primary : colors.onBackground;
}

void ListTileLook::paint(QWidget* widget) const {
    const ThemeColors colors = themeColors(widget);
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = Qt::transparent;
    if (highlight) border = colors.primary;
    else if (hovered) border = withOpacity(colors.outline, 0.30);
    if (widget->hasFocus()) painter.setPen(QPen(colors.onBackground, 2));
    else painter.setPen(QPen(border, 1));
    painter.setBrush(background(widget));
    // Inset by 1 px so that the 2 px focus pen, centred on the outline, is not cut off: a 200 x 64
    // card is outlined at 198 x 62.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1), 12, 12);
}

}  // namespace qm
