#pragma once

#include "core/cloud/unify_message.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstddef>
#include <deque>
#include <optional>
#include <set>
#include <vector>

namespace qm {

// The newest entries of one peer's conversation, newest first; older ones may stay in the history
// table only. Putting a new entry, dropping the oldest ones and putting older ones read back cost
// the number of entries they move, however long the conversation is; putting one again (a status
// change) costs the number of entries newer than it.
class PeerTimeline {
public:
    std::size_t size() const { return oldestFirst_.size(); }
    bool empty() const { return oldestFirst_.empty(); }
    // Index 0 is the newest entry.
    const UnifyMessage& at(std::size_t indexFromNewest) const {
        return oldestFirst_[oldestFirst_.size() - 1 - indexFromNewest];
    }
    const UnifyMessage& newest() const { return oldestFirst_.back(); }
    std::optional<std::size_t> indexOf(const QString& id) const;
    // How many held entries are older than `time`; costs that count, not the timeline's length
    // (the held entries are not in time order: a put entry becomes the newest whatever its time).
    std::size_t countOlderThan(const QDateTime& time) const;

    // Makes `entry` the newest, dropping the entry of the same id; gives where that one stood
    // (counted from the newest, before the put).
    std::optional<std::size_t> put(UnifyMessage entry);
    // Takes the entry of that id out.
    std::optional<UnifyMessage> remove(const QString& id);
    // Orders by timestamp, newest first; entries of one time keep their order.
    void sortByTimestamp();

    // Drops the oldest entries beyond `keep`; they are then only stored. Gives how many went.
    std::size_t dropOldestBeyond(std::size_t keep);
    // Adds entries older than every held one, given newest first; those already held are passed
    // over. Gives how many were added.
    std::size_t putOlder(std::vector<UnifyMessage> newestFirst);
    // Older entries than those held may be stored.
    bool olderStored() const { return olderStored_; }
    void setOlderStored(bool stored) { olderStored_ = stored; }

    // The entries, oldest first.
    const std::deque<UnifyMessage>& oldestFirst() const { return oldestFirst_; }

private:
    std::size_t positionOf(qint64 key) const { return static_cast<std::size_t>(key - oldestKey_); }
    void eraseAt(std::size_t position, const QString& id);
    void reindexFrom(std::size_t position);
    void forgetTime(const QDateTime& time);

    std::deque<UnifyMessage> oldestFirst_;
    // id → key; an entry's index in oldestFirst_ is its key less the oldest entry's key, so entries
    // put at either end leave the keys of all others as they are.
    QHash<QString, qint64> keys_;
    qint64 oldestKey_ = 0;
    std::multiset<QDateTime> times_;  // every held entry's timestamp
    bool olderStored_ = false;
};

}  // namespace qm
