/*
 * Draws a checkable button as a sliding switch and leaves clicks, keys and signals to
 * QAbstractButton. A click reaches nextCheckState, which in controlled mode keeps the checked
 * state, so the knob moves when the host sets it. Painting reads nothing but that state, the
 * focus, the direction and the theme.
 */
#include "ui/views/toggle_switch.h"

#include "ui/views/theme_colors.h"

#include <QPainter>

namespace qm {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// The base class calls this on a click before it emits clicked, so the signal still comes when the
// state stays put.
void ToggleSwitch::nextCheckState() {
    if (!controlled_) QAbstractButton::nextCheckState();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const ThemeColors colors = themeColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(2, 3, -2, -3);
    const qreal radius = track.height() / 2;
    painter.setPen(QPen(isChecked() ? colors.primary : colors.outline, 2));
    painter.setBrush(isChecked() ? colors.primary : colors.inputFill);
    painter.drawRoundedRect(track, radius, radius);
    // The knob stands at the end when on, at the start when off; ends swap in right-to-left.
    const bool atRight = isChecked() != (layoutDirection() == Qt::RightToLeft);
    // At 44 x 26 the track is 40 x 20 and the knob 14 wide, at x 5 or 25.
    const qreal knob = track.height() - 6;
    const qreal x = atRight ? track.right() - 3 - knob : track.left() + 3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? colors.background : colors.outline);
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(colors.primary, 1.5, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius + 2, radius + 2);
    }
}

}  // namespace qm
