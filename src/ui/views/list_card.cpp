/*
 * Builds a clickable card and turns pointer, keyboard and focus events into changes of one shared
 * look value, which the paint step draws. Hover changes go through the subclass's `refresh`, while
 * press and focus changes only repaint, as the shadow does not depend on them. A left press sets a
 * flag that the later release needs to become a tap.
 */
#include "ui/views/list_card.h"

#include "ui/views/elided_label.h"
#include "ui/views/theme_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qm {

ListCard::ListCard(std::optional<QColor> highlight, IconKind icon, int iconSize, const QColor& tileColor, int badgeGap,
                   QWidget* parent)
    : QWidget(parent),
      title_(new ElidedLabel(this)),
      badge_(new QLabel(this)),
      line_(new ElidedLabel(this)),
      shadow_(new QGraphicsDropShadowEffect(this)) {
    look_.highlight = std::move(highlight);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(64);
    shadow_->setColor(withOpacity(Qt::black, 0.05));
    shadow_->setOffset(0, 2);
    shadow_->setBlurRadius(8);
    setGraphicsEffect(shadow_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* tile = new QLabel(this);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(cssColor(tileColor)));
    tile->setPixmap(iconPixmap(icon, Qt::white, iconSize, devicePixelRatioF()));
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(badgeGap);
    // The stretch gives the title all spare width, which keeps the badge at the card's end.
    first->addWidget(title_, 1);
    first->addWidget(badge_);
    column->addLayout(first);
    column->addWidget(line_);
    row->addLayout(column, 1);
}

// The shadow is a graphics effect outside `paintEvent`, so it has to be switched here whenever
// highlight or hover changes.
void ListCard::showLook() {
    shadow_->setEnabled(look_.raised());
    update();
}

void ListCard::paintEvent(QPaintEvent*) { look_.paint(this); }

void ListCard::enterEvent(QEnterEvent* event) {
    look_.hovered = true;
    refresh();
    QWidget::enterEvent(event);
}

void ListCard::leaveEvent(QEvent* event) {
    look_.hovered = false;
    // A press is dropped along with the hover, so a release arriving afterwards cannot tap.
    look_.pressed = false;
    refresh();
    QWidget::leaveEvent(event);
}

void ListCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        look_.pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

// Released away from the card the tap is cancelled and the card looks as before.
void ListCard::mouseReleaseEvent(QMouseEvent* event) {
    // Worked out before the flag is cleared below. On a card 200 wide, a release at x = 210 is
    // outside and does not tap.
    const bool tapped = look_.pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    look_.pressed = false;
    update();
    if (tapped) tap();
    QWidget::mouseReleaseEvent(event);
}

void ListCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // A tap key stops here; other keys go to the base class, which leaves them for the parent.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) return tap();
    QWidget::keyPressEvent(event);
}

void ListCard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Focus has no flag in the look: painting asks the widget itself, so a repaint is enough to
    // show or remove the ring.
    update();
}

void ListCard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace qm
