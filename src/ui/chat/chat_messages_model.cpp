/*
 * Shows the newest part of a peer's timeline as list rows, turned round so that the timeline's
 * first entry is the last row. shown_ is the row count announced to views and changes only between
 * the matching begin and end calls. It follows the smaller of limit(), which grows by a page with
 * loadMore, and available(), what the timeline holds now.
 */
#include "ui/chat/chat_messages_model.h"

#include "core/cloud/unify_message_provider.h"
#include "ui/chat/spoken_conversation_entry.h"

#include <algorithm>

namespace qm {

ChatMessagesModel::ChatMessagesModel(UnifyMessageProvider& provider, QString peerKey, QObject* parent)
    : ChatRowsModel(parent), provider_(provider), peerKey_(std::move(peerKey)) {
    provider_.holdShown(this, peerKey_, static_cast<std::size_t>(limit()));
    shown_ = std::min(limit(), available());
    connect(&provider_, &UnifyMessageProvider::entryPut, this, &ChatMessagesModel::onPut);
    connect(&provider_, &UnifyMessageProvider::timelineReset, this, [this](const QString& peerKey) {
        if (peerKey == peerKey_) resetRows();
    });
    connect(&provider_, &UnifyMessageProvider::allReset, this, &ChatMessagesModel::resetRows);
}

const PeerTimeline* ChatMessagesModel::timeline() const { return provider_.timeline(peerKey_); }

int ChatMessagesModel::available() const {
    const PeerTimeline* entries = timeline();
    return entries ? static_cast<int>(entries->size()) : 0;
}

int ChatMessagesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

const UnifyMessage& ChatMessagesModel::entryAt(int row) const {
    // With ten rows shown, row 0 is timeline index 9 and row 9 is index 0. The timeline must exist
    // and the row must lie below shown_.
    return timeline()->at(static_cast<std::size_t>(shown_ - 1 - row));
}

QVariant ChatMessagesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_) return {};
    const UnifyMessage& entry = entryAt(index.row());
    switch (role) {
        case Qt::DisplayRole: return entry.msgDescription();
        case Qt::AccessibleTextRole: return spokenConversationEntry(entry);
        case IdRole: return entry.getId();
        default: return {};
    }
}

bool ChatMessagesModel::canLoadMore() const {
    // Entries already in the timeline can be shown even while a read is running; a second read has
    // to wait.
    if (shown_ < available()) return true;
    const PeerTimeline* entries = timeline();
    return !loading_ && entries && entries->olderStored();
}

void ChatMessagesModel::loadMore() {
    if (!canLoadMore()) return;
    // Raised first, because limit() is worked out from it in the steps below.
    ++pages_;
    provider_.holdShown(this, peerKey_, static_cast<std::size_t>(limit()));
    // While a read is under way, only what the timeline already holds is shown.
    const PeerTimeline* entries = timeline();
    if (loading_ || available() >= limit() || !entries || !entries->olderStored()) return showUpToLimit();
    loading_ = true;
    // Asks for the missing part alone: on page 2 the limit is 20, so a timeline holding 14 asks
    // for 6. The status is not examined; loading_ is cleared after a failure too, so a later call
    // can read again.
    provider_.loadOlder(peerKey_, static_cast<std::size_t>(limit() - available())).then(this, [this](const Status&) {
        loading_ = false;
        showUpToLimit();
    });
}

// Older rows go in at the top.
void ChatMessagesModel::showUpToLimit() {
    // With limit 20, 16 entries available and 10 shown, six rows go in as rows 0 to 5. Zero or
    // less means there is nothing to add.
    const int more = std::min(limit(), available()) - shown_;
    if (more <= 0) return;
    beginInsertRows({}, 0, more - 1);
    shown_ += more;
    endInsertRows();
}

// The timeline already holds the put entry as its newest; the rows follow in at most three steps.
void ChatMessagesModel::onPut(const QString& peerKey, qsizetype replacedIndex) {
    if (peerKey != peerKey_) return;
    // A negative index or one beyond the shown rows leaves no row to take out. With ten shown,
    // replaced index 3 is row 6.
    if (replacedIndex >= 0 && replacedIndex < shown_) {
        const int row = shown_ - 1 - static_cast<int>(replacedIndex);
        beginRemoveRows({}, row, row);
        --shown_;
        endRemoveRows();
    }
    beginInsertRows({}, shown_, shown_);
    ++shown_;
    endInsertRows();
    // A new entry on a full page makes eleven rows, so the oldest leaves the top. It stays
    // reachable, since shown_ is then below available(). A replaced row was already taken out and
    // needs no trimming.
    if (shown_ > limit()) {
        beginRemoveRows({}, 0, 0);
        --shown_;
        endRemoveRows();
    }
}

void ChatMessagesModel::resetRows() {
    beginResetModel();
    // pages_ is kept, so a reset shows as many pages as had been asked for.
    shown_ = std::min(limit(), available());
    endResetModel();
}

}  // namespace qm
