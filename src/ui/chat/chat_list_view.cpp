/*
 * Lists a conversation whose rows paint nothing themselves: real widgets, children of the
 * viewport, lie over the rows near the view. The delegate asks rowHeight for sizes, syncWidgets
 * builds and destroys widgets as the view moves, and placeWidgets puts them back on their rows
 * after a layout. While atBottom_ is set, a growing scroll range is followed to its end. Model
 * changes must keep rowHeights_ at one slot per row, and much of the follow-up runs from zero
 * timers, once the change has gone through.
 */
#include "ui/chat/chat_list_view.h"

#include "ui/chat/chat_messages_model.h"
#include "ui/views/list_view_accessible.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>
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
        // A layout asks for the size of row after row, which is why rowHeight caches what it
        // measures.
        return {view_->viewport()->width(), view_->rowHeight(index.row())};
    }
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}

private:
    ChatListView* view_;
};

}  // namespace

ChatListView::ChatListView(ChatMessagesModel& model, WidgetFactory makeWidget, QWidget* parent)
    : ChatListView(static_cast<ChatRowsModel&>(model),
                   [&model, makeWidget = std::move(makeWidget)](int row, QWidget* parent) {
                       // The model is captured by reference and must outlive the view. The entry
                       // is looked up when a widget is made, so the row number has to be current
                       // at that moment.
                       return makeWidget(model.entryAt(row), parent);
                   },
                   parent) {}

ChatListView::ChatListView(ChatRowsModel& model, RowWidgetFactory makeWidget, QWidget* parent)
    : QListView(parent), model_(model), makeWidget_(std::move(makeWidget)) {
    setObjectName(QStringLiteral("chatMessages"));
    speakListRows(this);
    setModel(&model_);
    setItemDelegate(new RowSizes(this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    // No spacing: every point of the content then belongs to a row, which `indexAt` relies on.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        // A growing range leaves the bar's value alone, so atBottom_ still tells where the view
        // stood before the growth.
        if (atBottom_) verticalScrollBar()->setValue(maximum);
        syncWidgets();
        // Rows that all fit leave nothing to scroll: the oldest is in view already.
        QTimer::singleShot(0, this, &ChatListView::loadOlderWhenAtTop);
    });
    // An entry that takes the keyboard becomes the current row, which screen readers hear focused.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Matches a row's own widget, not a child inside it. Focus that leaves the application
        // arrives as null.
        const auto live = std::ranges::find_if(live_, [now](const LiveRow& row) { return row.widget.get() == now; });
        if (now == nullptr || live == live_.end() || !live->index.isValid()) return;
        // NoUpdate moves the current row without changing the selection.
        selectionModel()->setCurrentIndex(live->index, QItemSelectionModel::NoUpdate);
        reportRowFocus(this, live->index.row());
    });
    forgetRowHeights();
    // The widgets go before the reset, while their rows still exist; syncWidgets builds new ones
    // afterwards.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, &ChatListView::dropWidgets);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, &ChatListView::forgetRowHeights);
    connect(&model_, &QAbstractItemModel::rowsMoved, this, &ChatListView::forgetRowHeights);
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        forgetRowHeights();
        QTimer::singleShot(0, this, [this] {
            scrollToNewest();
            syncWidgets();
            loadOlderWhenAtTop();
        });
    });
    // Rows that close the gap may come into view without a widget.
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { QTimer::singleShot(0, this, &ChatListView::syncWidgets); });
    QTimer::singleShot(0, this, [this] {
        scrollToNewest();
        syncWidgets();
        loadOlderWhenAtTop();
    });
}

// The widget's own destruction moves the focus away when it has it, after the rows are gone.
ChatListView::~ChatListView() { disconnect(qApp, &QApplication::focusChanged, this, nullptr); }

// Looks in the heights by row, then in those by entry id, and as a last resort builds a widget
// without a parent, measures it and throws it away. Both caches hold for one width, so a new width
// empties them first. A row without a slot in rowHeights_ is still answered by id.
int ChatListView::rowHeight(int row) const {
    const int width = viewport()->width();
    if (width != measuredWidth_) {
        heights_.clear();
        std::ranges::fill(rowHeights_, 0);
        measuredWidth_ = width;
    }
    const bool tracked = row >= 0 && static_cast<std::size_t>(row) < rowHeights_.size();
    if (tracked && rowHeights_[static_cast<std::size_t>(row)] > 0) return rowHeights_[static_cast<std::size_t>(row)];
    const QString id = model_.rowId(row);
    auto known = heights_.constFind(id);
    if (known == heights_.constEnd()) {
        const std::unique_ptr<QWidget> probe(makeWidget_(row, nullptr));
        const int height = probe->hasHeightForWidth() ? probe->heightForWidth(width) : probe->sizeHint().height();
        // At least 1, because 0 in rowHeights_ means not looked up; a size hint of -1 would be
        // stored as 1.
        known = heights_.insert(id, std::max(height, 1));
    }
    if (tracked) rowHeights_[static_cast<std::size_t>(row)] = *known;
    return *known;
}

// One slot per model row: inserting, removing and changing rows index this container by row
// number, so its size must match the model.
void ChatListView::forgetRowHeights() { rowHeights_.assign(static_cast<std::size_t>(model_.rowCount()), 0); }

void ChatListView::scrollToNewest() {
    // Set here as well as in scrollContentsBy: a bar already at its maximum does not scroll, yet
    // the next growth of the range must still be followed.
    atBottom_ = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ChatListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Text wraps differently at another width, so the measured heights are void. A change of
    // height alone keeps them and just brings more or fewer rows into view.
    if (event->size().width() != event->oldSize().width()) {
        heights_.clear();
        std::ranges::fill(rowHeights_, 0);
        scheduleDelayedItemsLayout();
    }
    QTimer::singleShot(0, this, &ChatListView::syncWidgets);
}

void ChatListView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    // loadOlderWhenAtTop does nothing while the list is hidden, so it is tried again here.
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
    // The model already counts the new rows. Ten rows put above ten others give end 9, and 10 < 20
    // makes them older rows; the first entry of an empty list gives 1 < 1 and counts as new.
    const bool olderRows = start == 0 && end + 1 < model_.rowCount();
    // The slots go in before the base class handles the rows, since a layout may ask for their
    // heights.
    rowHeights_.insert(rowHeights_.begin() + start, static_cast<std::size_t>(end - start + 1), 0);
    if (!olderRows) {
        // A put entry may look different from the one it replaced (its status changed).
        for (int row = start; row <= end; ++row) heights_.remove(model_.rowId(row));
    }
    QListView::rowsInserted(parent, start, end);
    if (olderRows && !atBottom_) {
        // Older rows went in above: keep the rows in view where they were.
        doItemsLayout();
        // The layout has just run, so the maximum includes the new rows. With maximum 1000 and
        // value 200, fromBottom is 800; 500 pixels of older rows make the maximum 1500 and the
        // value 700, which shows the same rows.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum() - fromBottom);
    }
    QTimer::singleShot(0, this, [this] {
        syncWidgets();
        loadOlderWhenAtTop();
    });
}

void ChatListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // Done while the indexes still point at the rows; after the removal they could no longer be
    // matched by number.
    std::erase_if(live_, [start, end](const LiveRow& row) { return row.index.row() >= start && row.index.row() <= end; });
    QListView::rowsAboutToBeRemoved(parent, start, end);
    rowHeights_.erase(rowHeights_.begin() + start, rowHeights_.begin() + end + 1);
}

// A changed entry is measured and drawn again.
void ChatListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    const int start = topLeft.row();
    const int end = bottomRight.row();
    for (int row = start; row <= end; ++row) {
        heights_.remove(model_.rowId(row));
        rowHeights_[static_cast<std::size_t>(row)] = 0;
    }
    // The old widgets still show the former content; with them gone, syncWidgets builds new ones
    // from the changed entries.
    std::erase_if(live_, [start, end](const LiveRow& row) { return row.index.row() >= start && row.index.row() <= end; });
    QListView::dataChanged(topLeft, bottomRight, roles);
    scheduleDelayedItemsLayout();
    QTimer::singleShot(0, this, &ChatListView::syncWidgets);
}

void ChatListView::updateGeometries() {
    // The base class comes first. A layout moves the rows but not the widgets lying over them, so
    // those follow here.
    QListView::updateGeometries();
    placeWidgets();
}

// Loaded rows lead back here through rowsInserted and the range change, so a conversation too
// short to scroll goes on loading until it overflows the view or the model has no more.
void ChatListView::loadOlderWhenAtTop() {
    const QScrollBar* bar = verticalScrollBar();
    if (isVisible() && bar->value() == bar->minimum() && model_.canLoadMore()) model_.loadMore();
}

// Gives the rows in view a widget and takes it from the rows that left the view.
void ChatListView::syncWidgets() {
    std::erase_if(live_, [](const LiveRow& row) { return !row.index.isValid(); });
    // The layout below can change the scroll range, whose handler calls this method again;
    // syncing_ stops that inner call.
    if (syncing_ || model_.rowCount() == 0) return;
    syncing_ = true;
    // Pending layout has to be done before indexAt can tell which rows are in view.
    executeDelayedItemsLayout();
    const QModelIndex first = indexAt(QPoint(1, 1));
    const QModelIndex last = indexAt(QPoint(1, viewport()->height() - 2));
    // With rows 10 to 15 of 100 in view, rows 7 to 18 keep a widget. Where indexAt finds no row,
    // as below a short conversation, the range runs to that end of the list.
    const int top = std::max(0, (first.isValid() ? first.row() : 0) - kRowsAround);
    const int bottom = std::min(model_.rowCount() - 1, (last.isValid() ? last.row() : model_.rowCount() - 1) + kRowsAround);
    std::erase_if(live_, [top, bottom](const LiveRow& row) { return row.index.row() < top || row.index.row() > bottom; });
    // Slots count from top: with top 7, row 9 has slot 2.
    std::vector<bool> shown(static_cast<std::size_t>(bottom - top + 1), false);
    for (const LiveRow& row : live_) shown[static_cast<std::size_t>(row.index.row() - top)] = true;
    for (int row = top; row <= bottom; ++row) {
        if (shown[static_cast<std::size_t>(row - top)]) continue;
        const QModelIndex index = model_.index(row);
        // The viewport is the parent, but live_ owns the widget and deletes it first; a deleted
        // QObject leaves its parent's child list by itself.
        std::unique_ptr<QWidget> widget(makeWidget_(row, viewport()));
        widget->setGeometry(visualRect(index));
        widget->show();
        live_.push_back({index, std::move(widget)});
    }
    syncing_ = false;
}

// Puts each widget on its row after the rows moved.
void ChatListView::placeWidgets() {
    for (const LiveRow& row : live_) {
        if (row.index.isValid()) row.widget->setGeometry(visualRect(row.index));
    }
}

void ChatListView::dropWidgets() { live_.clear(); }

ChatListOrEmpty::ChatListOrEmpty(ChatListView* list, const QString& emptyName, QWidget* parent)
    : QWidget(parent), list_(list), empty_(new QLabel(this)), stack_(new QStackedLayout(this)) {
    empty_->setObjectName(emptyName);
    empty_->setAlignment(Qt::AlignCenter);
    setTextStyle(empty_, 14, QFont::Normal, themeColors(this).muted);
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    // Tied to the list: a page may take its list away before the rest of itself.
    const QAbstractItemModel* model = list_->model();
    const auto follow = [this] { showEmptyOrList(); };
    // These signals cover the changes in the number of rows, which alone decides what is shown.
    connect(model, &QAbstractItemModel::rowsInserted, list_, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, list_, follow);
    connect(model, &QAbstractItemModel::modelReset, list_, follow);
    showEmptyOrList();
}

void ChatListOrEmpty::showEmptyOrList() {
    // The cast gives both branches the common type QWidget*, which the conditional operator needs.
    stack_->setCurrentWidget(list_->model()->rowCount() == 0 ? static_cast<QWidget*>(empty_) : list_);
}

}  // namespace qm
