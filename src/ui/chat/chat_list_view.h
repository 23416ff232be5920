#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPersistentModelIndex>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QStackedLayout;

namespace qm {

class ChatMessagesModel;
class UnifyMessage;

// The rows of a conversation as a chat list shows them: oldest at the top, newest at the bottom,
// older ones loaded on demand.
class ChatRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The row's entry id, which stays with the entry when rows move.
    virtual QString rowId(int row) const = 0;
    virtual bool canLoadMore() const = 0;
    // Asks for older rows; they may arrive later.
    virtual void loadMore() = 0;
};

// The conversation's messages, each drawn by a widget of its own. Only the rows in view (and a
// few around them) have a widget; the others are measured once per width and left empty, so a
// long conversation scrolls without a widget per entry. Reaching the oldest row loads older
// entries while the rows in view stay where they are; a new entry at the bottom is followed
// when the view was at the bottom.
class ChatListView : public QListView {
    Q_OBJECT
public:
    using RowWidgetFactory = std::function<QWidget*(int row, QWidget* parent)>;
    using WidgetFactory = std::function<QWidget*(const UnifyMessage& entry, QWidget* parent)>;

    ChatListView(ChatRowsModel& model, RowWidgetFactory makeWidget, QWidget* parent = nullptr);
    // A device conversation, each entry drawn by `makeWidget`.
    ChatListView(ChatMessagesModel& model, WidgetFactory makeWidget, QWidget* parent = nullptr);
    ~ChatListView() override;

    // The height of the entry's widget at the viewport's width, measured once.
    int rowHeight(int row) const;
    // How many rows have a widget now.
    int liveWidgets() const { return static_cast<int>(live_.size()); }
    void scrollToNewest();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    void updateGeometries() override;

private:
    void syncWidgets();
    void placeWidgets();
    void dropWidgets();
    void loadOlderWhenAtTop();
    // Forgets the heights by row, keeping those by entry id.
    void forgetRowHeights();

    // A row in view and the widget that draws it, a child of the viewport. Not an index widget:
    // giving a row one lays out every row again, which a long conversation cannot afford per frame.
    struct LiveRow {
        QPersistentModelIndex index;
        std::unique_ptr<QWidget> widget;
    };

    ChatRowsModel& model_;
    RowWidgetFactory makeWidget_;
    mutable QHash<QString, int> heights_;  // by entry id, for `measuredWidth_`
    // The same heights by row, 0 while not looked up: laying out every row then reads a number
    // per row instead of hashing each row's id.
    mutable std::deque<int> rowHeights_;
    mutable int measuredWidth_ = -1;
    std::vector<LiveRow> live_;
    bool atBottom_ = true;
    bool syncing_ = false;
};

// A chat list or, while its model has no rows, a centred text in the list's place.
class ChatListOrEmpty : public QWidget {
    Q_OBJECT
public:
    // Takes `list` in; `emptyName` is the text's object name.
    ChatListOrEmpty(ChatListView* list, const QString& emptyName, QWidget* parent);

    QLabel* emptyText() const { return empty_; }

private:
    void showEmptyOrList();

    ChatListView* list_;
    QLabel* empty_;
    QStackedLayout* stack_;
};

}  // namespace qm
