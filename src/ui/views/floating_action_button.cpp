/*
 * Paints a round button of fixed size by hand, in layers that cover one another: shadow, disc,
 * focus ring and icon, with the colours read from the theme at each paint.
 */
#include "ui/views/floating_action_button.h"

#include "ui/views/activatable.h"
#include "ui/views/theme_colors.h"

#include <QPainter>

namespace qm {

FloatingActionButton::FloatingActionButton(IconKind icon, QWidget* parent) : QToolButton(parent), icon_(icon) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void FloatingActionButton::paintEvent(QPaintEvent* /*event*/) {
    const ThemeColors colors = themeColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow under the disc stands for its elevation.
    const QRectF disc = QRectF(rect()).adjusted(4, 3, -4, -5);
    // Three faint discs, the largest and lowest first, overlap so that the shadow is darkest near
    // the disc and fades outwards.
    for (int i = 3; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawEllipse(disc.translated(0, 1.2 * i).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6));
    }
    painter.setBrush(underMouse() ? colors.surface.darker(104) : colors.surface);
    painter.drawEllipse(disc);
    if (hasFocus()) paintFocusRing(painter, disc.adjusted(2, 2, -2, -2), disc.height() / 2 - 2, this);
    const int iconSize = 24;
    // The disc leaves more room below than above: in 56 px it is 48 wide around (28, 27), which
    // puts the icon's corner at (16, 15).
    const QPointF corner = disc.center() - QPointF(iconSize / 2.0, iconSize / 2.0);
    painter.drawPixmap(corner, iconPixmap(icon_, colors.primary, iconSize, devicePixelRatioF()));
}

}  // namespace qm
