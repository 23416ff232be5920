/*
 * Places two child widgets without a QLayout. One test on their size hints chooses between one
 * line and two, and both the reported height and the actual placement follow it, so they agree.
 * Resizes, direction changes and layout requests from the children each lead to a new placement.
 */
#include "ui/views/wrapping_pair.h"

#include <QEvent>
#include <QStyle>

#include <algorithm>

namespace qm {
namespace {

// The height `widget` needs at `width`.
int heightAt(const QWidget* widget, int width) {
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

}  // namespace

WrappingPair::WrappingPair(QWidget* leading, QWidget* trailing, QWidget* parent)
    : QWidget(parent), leading_(leading), trailing_(trailing) {
    // Reparenting makes this widget the owner, so both are deleted with it.
    leading_->setParent(this);
    trailing_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool WrappingPair::stacksAt(int width) const {
    // Hints of 120 and 80 need 208 with the gap: a width of 208 keeps one line, 207 stacks.
    return leading_->sizeHint().width() + kSpacing + trailing_->sizeHint().width() > width;
}

QSize WrappingPair::sizeHint() const {
    const QSize first = leading_->sizeHint();
    const QSize second = trailing_->sizeHint();
    return {first.width() + kSpacing + second.width(), std::max(first.height(), second.height())};
}

QSize WrappingPair::minimumSizeHint() const {
    // The wider of the two minimums is enough because the widgets can stack; the height is then
    // the one needed at that width.
    const int width = std::max(leading_->minimumSizeHint().width(), trailing_->minimumSizeHint().width());
    return {width, heightForWidth(width)};
}

int WrappingPair::heightForWidth(int width) const {
    if (!stacksAt(width)) {
        // The trailing widget keeps its hinted width and the leading one gets the rest: 300 wide
        // with a trailing 80 leaves 212.
        const int firstWidth = width - kSpacing - trailing_->sizeHint().width();
        return std::max(heightAt(leading_, firstWidth), heightAt(trailing_, trailing_->sizeHint().width()));
    }
    return heightAt(leading_, width) + kSpacing / 2 + heightAt(trailing_, std::min(width, trailing_->sizeHint().width()));
}

bool WrappingPair::event(QEvent* event) {
    // A child that changed its size hint asks its parent, which has no layout, to lay out again.
    if (event->type() == QEvent::LayoutRequest) {
        // This tells the parent that the hints changed. The size may stay the same, and then no
        // resize event would follow, so the children are also placed right away.
        updateGeometry();
        arrange();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        arrange();
    }
    return QWidget::event(event);
}

void WrappingPair::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void WrappingPair::arrange() {
    const int width = this->width();
    const int secondWidth = std::min(width, trailing_->sizeHint().width());
    QRect first;
    QRect second;
    if (!stacksAt(width)) {
        const int firstWidth = width - kSpacing - secondWidth;
        first = QRect(0, 0, firstWidth, heightAt(leading_, firstWidth));
        second = QRect(width - secondWidth, 0, secondWidth, heightAt(trailing_, secondWidth));
    } else {
        first = QRect(0, 0, width, heightAt(leading_, width));
        second = QRect(width - secondWidth, first.height() + kSpacing / 2, secondWidth, heightAt(trailing_, secondWidth));
    }
    // The rectangles are computed left to right and mirrored here: in a width of 300, a trailing
    // widget at 220 to 300 moves to 0 to 80.
    leading_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), first));
    trailing_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), second));
}

}  // namespace qm
