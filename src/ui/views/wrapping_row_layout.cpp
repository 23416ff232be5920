/*
 * Flows items into lines as wide as the layout allows. The same pass measures for heightForWidth
 * and places for setGeometry, so the promised height and the real line breaks come from one rule.
 * The layout owns its items until takeAt hands one over.
 */
#include "ui/views/wrapping_row_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace qm {

WrappingRowLayout::WrappingRowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {}

WrappingRowLayout::~WrappingRowLayout() {
    // QLayout leaves deleting the items to its subclass.
    for (QLayoutItem* item : items_) delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* WrappingRowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// The caller becomes the owner of the returned item; null past the end lets a loop on index 0
// stop.
QLayoutItem* WrappingRowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

// As wide as the widest item, so each fits alone on a line.
QSize WrappingRowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// Everything on one line.
QSize WrappingRowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // The gap goes between items only: widths 50 and 30 with a gap of 8 make 88.
        width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // An item wider than the area is narrowed to it, with its height kept.
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), item->sizeHint().height()));
        // The first item of a line never wraps, which would leave an empty line above it. With
        // width 100 and gap 8, three items of 40 start at 0 and 48; the third would end at 136, so
        // it opens a new line.
        if (x > area.x() && x + size.width() > area.x() + area.width()) {
            x = area.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (place) item->setGeometry(QStyle::visualRect(parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight,
                                                        rect, QRect(QPoint(x, y), size)));
        x += size.width() + gap_;
        lineHeight = std::max(lineHeight, size.height());
    }
    // y already includes the top margin, so just the bottom one is added; with no visible items
    // the result is the two margins.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace qm
