/*
 * Presents one conversation of the cloud store as rows, mirroring the store's newest-first list so
 * that the oldest message is row 0. The model reads rows from a shared snapshot of the list, so
 * what a view sees matches the changes announced to it. A store change leads to follow(), which
 * compares the old and new snapshots and announces inserts, redraws or a reset. loadMore() only
 * asks for an older page; its messages arrive through follow() as well.
 */
#include "ui/chat/cloud_messages_model.h"

#include "core/foundation/logger.h"

#include <algorithm>

namespace qm {
namespace {

const Logger cloudMessagesModelLog(QStringLiteral("FileHelperPage"));

// An absent or null list yields one shared empty list, so `shown_` is never null and two looks at
// an empty conversation compare equal by pointer in follow().
std::shared_ptr<const CloudMsgList> listOf(const CloudMsgStore& store, const QString& key) {
    const auto found = store.state().byKey.find(key);
    if (found != store.state().byKey.end() && found->second) return found->second;
    static const auto empty = std::make_shared<const CloudMsgList>();
    return empty;
}

}  // namespace

CloudMessagesModel::CloudMessagesModel(CloudMsgStore& store, QString conversationKey,
                                       std::function<bool()> canLoadOlder, Spoken spoken, QObject* parent)
    : ChatRowsModel(parent),
      store_(store),
      key_(std::move(conversationKey)),
      canLoadOlder_(std::move(canLoadOlder)),
      spoken_(std::move(spoken)),
      shown_(listOf(store_, key_)) {
    store_.watch(this, [this](const CloudMsgLists&) { follow(); });
}

int CloudMessagesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : size(); }

// With five messages, row 0 reads entry 4 and row 4 reads entry 0. The row is not checked here, so
// callers must pass one below size().
const LocalMsgDataTbCompanion& CloudMessagesModel::rowAt(int row) const {
    return (*shown_)[static_cast<std::size_t>(size() - 1 - row)];
}

QString CloudMessagesModel::rowId(int row) const { return rowAt(row).msgId.value_or(QString()); }

QVariant CloudMessagesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= size()) return {};
    const LocalMsgDataTbCompanion& message = rowAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return spoken_(message);
        case IdRole: return message.msgId.value_or(QString());
        default: return {};
    }
}

bool CloudMessagesModel::canLoadMore() const {
    // An unset `canLoadOlder_` counts as permission.
    return !loading_ && !exhausted_ && (!canLoadOlder_ || canLoadOlder_());
}

void CloudMessagesModel::loadMore() {
    if (!canLoadMore()) return;
    cloudMessagesModelLog.info(QStringLiteral("onEndReached-------->"));
    // Set before the request, so that reaching the end again while a page is on its way does not
    // ask twice.
    loading_ = true;
    const std::size_t before = shown_->size();
    store_.loadMoreCloudMsgList(key_).then(this, [this, before](const Resp&) {
        loading_ = false;
        // Judged by growth: 40 rows before and 40 after means there is nothing older, while 60
        // allows another request. This relies on the store having published the new list, and
        // follow() having taken it, before the answer comes.
        exhausted_ = shown_->size() <= before;
    });
}

// The store replaces a conversation's list whole; the rows follow with the fewest changes that
// the common cases need, looking at the ends and at the newest page only.
void CloudMessagesModel::follow() {
    const std::shared_ptr<const CloudMsgList> next = listOf(store_, key_);
    if (next == shown_) return;
    const std::shared_ptr<const CloudMsgList> previous = shown_;  // keeps `before` alive
    const CloudMsgList& before = *previous;
    const CloudMsgList& after = *next;
    // Finds the previously newest message in the new list; its position is the number of newer
    // messages. From [C, B, A] to [E, D, C, B, A] it is found at 2, so two are new. An empty old
    // list, or a message not found, gives end() and leads to a reset.
    const auto newest = before.empty() ? after.end()
                                       : std::find_if(after.begin(), after.begin() + std::min<std::ptrdiff_t>(
                                                                                      after.size(), CloudMsgStore::kPageSize),
                                                      [&](const LocalMsgDataTbCompanion& m) {
                                                          return m.msgId == before.front().msgId;
                                                      });
    const std::size_t newer = static_cast<std::size_t>(newest - after.begin());
    // The old rows count as one unbroken block when both of their ends sit at the expected
    // distance. Removing B from [C, B, A] leaves two entries where three are needed, hence a
    // reset. The size test must come first, as it keeps the index below in range.
    const bool keepsOrder = newest != after.end() && after.size() >= newer + before.size() &&
                            after[newer + before.size() - 1].msgId == before.back().msgId;
    if (!keepsOrder) {
        beginResetModel();
        shown_ = next;
        endResetModel();
        return;
    }
    const int older = static_cast<int>(after.size() - newer - before.size());
    // Older rows at the top, then newer ones at the bottom, each step consistent with `shown_`.
    if (older > 0) {
        // An in-between list holding the old rows plus the older ones, because rowCount() must
        // match after each endInsertRows(). With 3 rows, 2 older and 1 newer, rows 0 to 1 go in
        // first and then row 5.
        auto withOlder = std::make_shared<CloudMsgList>(before);
        withOlder->insert(withOlder->end(), after.end() - older, after.end());
        beginInsertRows({}, 0, older - 1);
        shown_ = std::move(withOlder);
        endInsertRows();
    }
    if (newer > 0) {
        const int first = size();
        beginInsertRows({}, first, first + static_cast<int>(newer) - 1);
        shown_ = next;
        endInsertRows();
    }
    // Needed even after the inserts: the in-between list still holds the old copies, and a message
    // changed in place inserts no row at all.
    shown_ = next;
    const std::size_t checked = std::min<std::size_t>(before.size(), CloudMsgStore::kPageSize);
    for (std::size_t i = 0; i < checked; ++i) {
        if (before[i] == after[newer + i]) continue;
        // Old entry i now lies at newer + i, counted from the newest. With 6 rows and 1 newer, the
        // old newest entry (i = 0) is row 4.
        const QModelIndex changed = index(size() - 1 - static_cast<int>(newer + i));
        emit dataChanged(changed, changed);
    }
}

}  // namespace qm
