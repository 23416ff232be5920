/*
 * Draws one message's content widget on a rounded fill that leaves a narrow strip free on the
 * author's side. CustomBubble derives that side from ownership and layout direction, and both the
 * painted box and the child's margins use it, so content and fill shift together. Sizes asked of
 * the bubble are the child's own plus those margins.
 */
#include "ui/chat/custom_bubble.h"

#include <QEvent>
#include <QPainter>

namespace qm {

QRectF SpecialChatBubbleThree::boxIn(const QRectF& bounds) const {
    if (alignment_ & Qt::AlignRight) return bounds.adjusted(0, 0, -kStrip, 0);
    return bounds.adjusted(kStrip, 0, 0, 0);
}

void SpecialChatBubbleThree::paint(QPainter& painter, const QRectF& bounds) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawRoundedRect(boxIn(bounds), kRadius, kRadius);
    painter.restore();
}

CustomBubble::CustomBubble(bool isMine, QWidget* child, QColor color, QWidget* parent)
    : QWidget(parent), isMine_(isMine), child_(child), color_(color) {
    child_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

Qt::Alignment CustomBubble::alignment() const {
    // Own messages in a right-to-left layout give true != true, so the strip moves to the left.
    const bool right = isMine_ != (layoutDirection() == Qt::RightToLeft);
    return Qt::AlignTop | (right ? Qt::AlignRight : Qt::AlignLeft);
}

QMargins CustomBubble::childMargins() const {
    const bool stripRight = alignment() & Qt::AlignRight;
    const int strip = SpecialChatBubbleThree::kStrip;
    // An own bubble in a left-to-right layout gets 10 left, 8 top, 16 right and 8 bottom.
    return {kPadding + (stripRight ? 0 : strip), kPadding - 2, kPadding + (stripRight ? strip : 0), kPadding - 2};
}

QSize CustomBubble::sizeHint() const {
    const QMargins m = childMargins();
    return child_->sizeHint().grownBy(m);
}

QSize CustomBubble::minimumSizeHint() const {
    const QMargins m = childMargins();
    return child_->minimumSizeHint().grownBy(m);
}

int CustomBubble::heightForWidth(int width) const {
    const QMargins m = childMargins();
    // A width of 200 leaves 174 for an own message's child; the floor of 1 covers rows narrower
    // than the margins.
    const int inner = qMax(1, width - m.left() - m.right());
    const int childHeight = child_->hasHeightForWidth() ? child_->heightForWidth(inner) : child_->sizeHint().height();
    return childHeight + m.top() + m.bottom();
}

void CustomBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SpecialChatBubbleThree(color_, alignment()).paint(painter, QRectF(rect()));
}

void CustomBubble::resizeEvent(QResizeEvent*) { child_->setGeometry(rect().marginsRemoved(childMargins())); }

void CustomBubble::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A direction change swaps the side margins without a resize, so the child has to be placed
    // again here.
    if (event->type() == QEvent::LayoutDirectionChange) {
        child_->setGeometry(rect().marginsRemoved(childMargins()));
        update();
    }
}

int maxBubbleWidth(int listWidth) { return listWidth * 7 / 10; }

}  // namespace qm
