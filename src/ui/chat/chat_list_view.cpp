#include "ui/chat/chat_list_view.h"

#include "ui/chat/chat_messages_model.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace qm {
namespace {

constexpr int kRowsAround = 3;  // rows beyond the viewport that keep their widget

// Sizes each row by its entry's widget; the widgets draw the rows.
class RowSizes : public QStyledItemDelegate {
public:
    explicit RowSizes(ChatListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {view_->viewport()->width(), view_->rowHeight(index.row())};
    }
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}

private:
    ChatListView* view_;
};

}  // namespace

ChatListView::ChatListView(ChatMessagesModel& model, WidgetFactory makeWidget, QWidget* parent)
    : QListView(parent), model_(model), makeWidget_(std::move(makeWidget)) {
    setObjectName(QStringLiteral("chatMessages"));
    setModel(&model_);
    setItemDelegate(new RowSizes(this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    // No spacing: every point of the content then belongs to a row, which `indexAt` relies on.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (atBottom_) verticalScrollBar()->setValue(maximum);
        syncWidgets();
        // Rows that all fit leave nothing to scroll: the oldest is in view already.
        QTimer::singleShot(0, this, &ChatListView::loadOlderWhenAtTop);
    });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        live_.clear();  // the view dropped the widgets with the rows
        QTimer::singleShot(0, this, [this] {
            scrollToNewest();
            syncWidgets();
            loadOlderWhenAtTop();
        });
    });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { QTimer::singleShot(0, this, &ChatListView::syncWidgets); });
    QTimer::singleShot(0, this, [this] {
        scrollToNewest();
        syncWidgets();
        loadOlderWhenAtTop();
    });
}

int ChatListView::rowHeight(int row) const {
    const int width = viewport()->width();
    if (width != measuredWidth_) {
        heights_.clear();
        measuredWidth_ = width;
    }
    const UnifyMessage& entry = model_.entryAt(row);
    const QString id = entry.getId();
    if (const auto known = heights_.constFind(id); known != heights_.constEnd()) return *known;
    const std::unique_ptr<QWidget> probe(makeWidget_(entry, nullptr));
    const int height = probe->hasHeightForWidth() ? probe->heightForWidth(width) : probe->sizeHint().height();
    heights_.insert(id, std::max(height, 1));
    return heights_.value(id);
}

void ChatListView::scrollToNewest() {
    atBottom_ = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ChatListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        heights_.clear();
        scheduleDelayedItemsLayout();
    }
    QTimer::singleShot(0, this, &ChatListView::syncWidgets);
}

void ChatListView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    QTimer::singleShot(0, this, &ChatListView::loadOlderWhenAtTop);
}

void ChatListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    const QScrollBar* bar = verticalScrollBar();
    atBottom_ = bar->value() >= bar->maximum();
    syncWidgets();
    loadOlderWhenAtTop();
}

void ChatListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    const QScrollBar* bar = verticalScrollBar();
    const int fromBottom = bar->maximum() - bar->value();
    const bool olderRows = start == 0 && end + 1 < model_.rowCount();
    if (!olderRows) {
        // A put entry may look different from the one it replaced (its status changed).
        for (int row = start; row <= end; ++row) heights_.remove(model_.entryAt(row).getId());
    }
    QListView::rowsInserted(parent, start, end);
    if (olderRows && !atBottom_) {
        // Older rows went in above: keep the rows in view where they were.
        doItemsLayout();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum() - fromBottom);
    }
    QTimer::singleShot(0, this, [this] {
        syncWidgets();
        loadOlderWhenAtTop();
    });
}

void ChatListView::loadOlderWhenAtTop() {
    const QScrollBar* bar = verticalScrollBar();
    if (isVisible() && bar->value() == bar->minimum() && model_.canLoadMore()) model_.loadMore();
}

// Gives the rows in view a widget and takes it from the rows that left the view.
void ChatListView::syncWidgets() {
    if (syncing_ || model_.rowCount() == 0) {
        live_.erase(std::remove_if(live_.begin(), live_.end(), [](const QPersistentModelIndex& i) { return !i.isValid(); }),
                    live_.end());
        return;
    }
    syncing_ = true;
    executeDelayedItemsLayout();
    const QModelIndex first = indexAt(QPoint(1, 1));
    const QModelIndex last = indexAt(QPoint(1, viewport()->height() - 2));
    const int top = std::max(0, (first.isValid() ? first.row() : 0) - kRowsAround);
    const int bottom = std::min(model_.rowCount() - 1, (last.isValid() ? last.row() : model_.rowCount() - 1) + kRowsAround);
    std::vector<QPersistentModelIndex> kept;
    for (const QPersistentModelIndex& index : live_) {
        if (!index.isValid()) continue;
        if (index.row() < top || index.row() > bottom) setIndexWidget(index, nullptr);
        else kept.push_back(index);
    }
    for (int row = top; row <= bottom; ++row) {
        const QModelIndex index = model_.index(row);
        if (indexWidget(index)) continue;
        setIndexWidget(index, makeWidget_(model_.entryAt(row), viewport()));
        kept.emplace_back(index);
    }
    live_ = std::move(kept);
    syncing_ = false;
}

}  // namespace qm
