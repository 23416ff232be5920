/*
 * Keeps one conversation in a deque, with a hash from id to key for lookup and a sorted set of
 * timestamps for counting. These three must change together: an entry's position is its key less
 * oldestKey_, and each held entry has one timestamp in the set. Changes at either end leave the
 * other keys alone, while a removal or a sort renumbers entries.
 */
#include "core/cloud/peer_timeline.h"

#include <algorithm>

namespace qm {

std::optional<std::size_t> PeerTimeline::indexOf(const QString& id) const {
    const auto found = keys_.constFind(id);
    if (found == keys_.constEnd()) return std::nullopt;
    // Turns a position from the oldest into one from the newest: of three entries, the oldest at
    // position 0 gets index 2.
    return oldestFirst_.size() - 1 - positionOf(*found);
}

std::size_t PeerTimeline::countOlderThan(const QDateTime& time) const {
    std::size_t count = 0;
    // The set is sorted, so the walk can stop at the first time that is not older.
    for (auto held = times_.begin(); held != times_.end() && *held < time; ++held) ++count;
    return count;
}

std::optional<std::size_t> PeerTimeline::put(UnifyMessage entry) {
    const QString id = entry.getId();
    // Taken before the erase below, which changes both the size and the positions.
    const std::optional<std::size_t> replaced = indexOf(id);
    if (const auto found = keys_.constFind(id); found != keys_.constEnd()) {
        const std::size_t position = positionOf(*found);
        // Must precede eraseAt, after which this position belongs to another entry or to none.
        forgetTime(oldestFirst_[position].getTimestamp());
        eraseAt(position, id);
    }
    // With oldestKey_ -2 and two entries left, their keys are -2 and -1 and the new one gets 0.
    keys_.insert(id, oldestKey_ + static_cast<qint64>(oldestFirst_.size()));
    times_.insert(entry.getTimestamp());
    oldestFirst_.push_back(std::move(entry));
    return replaced;
}

std::optional<UnifyMessage> PeerTimeline::remove(const QString& id) {
    const auto found = keys_.constFind(id);
    if (found == keys_.constEnd()) return std::nullopt;
    const std::size_t position = positionOf(*found);
    UnifyMessage removed = std::move(oldestFirst_[position]);
    forgetTime(removed.getTimestamp());
    eraseAt(position, id);
    return removed;
}

void PeerTimeline::sortByTimestamp() {
    std::stable_sort(oldestFirst_.begin(), oldestFirst_.end(), [](const UnifyMessage& a, const UnifyMessage& b) {
        return a.getTimestamp() < b.getTimestamp();
    });
    reindexFrom(0);
}

std::size_t PeerTimeline::dropOldestBeyond(std::size_t keep) {
    if (oldestFirst_.size() <= keep) return 0;
    const std::size_t dropped = oldestFirst_.size() - keep;
    for (std::size_t i = 0; i < dropped; ++i) {
        keys_.remove(oldestFirst_.front().getId());
        forgetTime(oldestFirst_.front().getTimestamp());
        oldestFirst_.pop_front();
    }
    // Moves the base along with the front, so the remaining entries keep their keys: after
    // dropping two from base 0, key 2 is position 0.
    oldestKey_ += static_cast<qint64>(dropped);
    olderStored_ = true;
    return dropped;
}

std::size_t PeerTimeline::putOlder(std::vector<UnifyMessage> newestFirst) {
    std::size_t added = 0;
    for (UnifyMessage& entry : newestFirst) {
        const QString id = entry.getId();
        if (keys_.contains(id)) continue;
        // Keys may go negative: from base 0 the first older entry gets -1 and becomes position 0.
        // A skipped duplicate uses up no key.
        keys_.insert(id, --oldestKey_);
        times_.insert(entry.getTimestamp());
        oldestFirst_.push_front(std::move(entry));
        ++added;
    }
    return added;
}

void PeerTimeline::eraseAt(std::size_t position, const QString& id) {
    keys_.remove(id);
    oldestFirst_.erase(oldestFirst_.begin() + static_cast<std::ptrdiff_t>(position));
    reindexFrom(position);
}

void PeerTimeline::forgetTime(const QDateTime& time) {
    // Erases through the iterator to take out a single timestamp; erasing by value would also drop
    // those of other entries with the same time.
    if (const auto held = times_.find(time); held != times_.end()) times_.erase(held);
}

void PeerTimeline::reindexFrom(std::size_t position) {
    for (std::size_t i = position; i < oldestFirst_.size(); ++i)
        keys_.insert(oldestFirst_[i].getId(), oldestKey_ + static_cast<qint64>(i));
}

}  // namespace qm
