#include "core/cloud/peer_timeline.h"

#include <algorithm>
#include <iterator>

namespace qm {

std::optional<std::size_t> PeerTimeline::indexOf(const QString& id) const {
    const auto found = positions_.constFind(id);
    if (found == positions_.constEnd()) return std::nullopt;
    return oldestFirst_.size() - 1 - *found;
}

std::optional<std::size_t> PeerTimeline::put(UnifyMessage entry) {
    const QString id = entry.getId();
    const std::optional<std::size_t> replaced = indexOf(id);
    if (const auto found = positions_.constFind(id); found != positions_.constEnd()) eraseAt(*found, id);
    positions_.insert(id, oldestFirst_.size());
    oldestFirst_.push_back(std::move(entry));
    return replaced;
}

std::optional<UnifyMessage> PeerTimeline::remove(const QString& id) {
    const auto found = positions_.constFind(id);
    if (found == positions_.constEnd()) return std::nullopt;
    const std::size_t position = *found;
    UnifyMessage removed = std::move(oldestFirst_[position]);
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
    for (std::size_t i = 0; i < dropped; ++i) positions_.remove(oldestFirst_[i].getId());
    oldestFirst_.erase(oldestFirst_.begin(), oldestFirst_.begin() + static_cast<std::ptrdiff_t>(dropped));
    reindexFrom(0);
    olderStored_ = true;
    return dropped;
}

std::size_t PeerTimeline::putOlder(std::vector<UnifyMessage> newestFirst) {
    std::erase_if(newestFirst, [this](const UnifyMessage& entry) { return positions_.contains(entry.getId()); });
    if (newestFirst.empty()) return 0;
    std::reverse(newestFirst.begin(), newestFirst.end());
    const std::size_t added = newestFirst.size();
    newestFirst.insert(newestFirst.end(), std::make_move_iterator(oldestFirst_.begin()),
                       std::make_move_iterator(oldestFirst_.end()));
    oldestFirst_ = std::move(newestFirst);
    reindexFrom(0);
    return added;
}

void PeerTimeline::eraseAt(std::size_t position, const QString& id) {
    positions_.remove(id);
    oldestFirst_.erase(oldestFirst_.begin() + static_cast<std::ptrdiff_t>(position));
    reindexFrom(position);
}

void PeerTimeline::reindexFrom(std::size_t position) {
    for (std::size_t i = position; i < oldestFirst_.size(); ++i) positions_.insert(oldestFirst_[i].getId(), i);
}

}  // namespace qm
