/*
 * Draws a rounded panel that can act as one large button. Whether it does is settled in the
 * constructor: without a callback it takes no focus, shows no hand cursor and stays plain to
 * screen readers. Mouse, keyboard and assistive technologies all end in the same callback.
 */
#include "ui/views/card.h"

#include "ui/views/theme_colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qm {

Card::Card(QWidget* parent, std::function<void()> onTap) : QFrame(parent), onTap_(std::move(onTap)) {
    if (!onTap_) return;
    installActivatableAccessibility();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void Card::activate() {
    if (onTap_) onTap_();
}

void Card::paintEvent(QPaintEvent* /*event*/) {
    const ThemeColors colors = themeColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(colors.outline, 0.35), 1));
    painter.setBrush(colors.surface);
    // Half a pixel inwards puts the 1 px outline fully inside the widget and on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (hasFocus()) paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 10, this);
}

void Card::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // A press that is dragged off the card and released outside does not count as a tap.
    if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
}

void Card::keyPressEvent(QKeyEvent* event) {
    // Keys a button inside the card left alone come here too; they are not the card's.
    if (!onTap_ || !hasFocus() || !handleActivationKey(*this, event)) QFrame::keyPressEvent(event);
}

void Card::focusInEvent(QFocusEvent* event) {
    // The ring is drawn in paintEvent, so a change of focus needs a repaint.
    update();
    QFrame::focusInEvent(event);
}

void Card::focusOutEvent(QFocusEvent* event) {
    update();
    QFrame::focusOutEvent(event);
}

}  // namespace qm
