#pragma once

#include <cstddef>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace qm {

// A list of values kept in shared blocks, the blocks in shared groups: copies share their
// storage, so a copy costs one pointer, and changing one entry copies only its block, its group
// and the short table of groups (a few dozen pointers for 100,000 entries), never the whole list.
// Comparing two lists passes over every group and block they share whole.
template <typename Entry>
class SharedBlockList {
public:
    static constexpr std::size_t kBlockSize = 32;   // entries per block
    static constexpr std::size_t kGroupSize = 64;   // blocks per group

    SharedBlockList() = default;
    explicit SharedBlockList(std::vector<Entry> entries) {
        auto groups = std::make_shared<Groups>();
        for (std::size_t start = 0; start < entries.size(); start += kBlockSize) {
            if ((start / kBlockSize) % kGroupSize == 0) groups->push_back(std::make_shared<Group>());
            const auto first = entries.begin() + static_cast<std::ptrdiff_t>(start);
            const auto last = entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), start + kBlockSize));
            auto block = std::make_shared<Block>(std::make_move_iterator(first), std::make_move_iterator(last));
            std::const_pointer_cast<Group>(groups->back())->push_back(std::move(block));
        }
        size_ = entries.size();
        groups_ = std::move(groups);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Entry& operator[](std::size_t index) const {
        return (*(*(*groups_)[index / kEntriesPerGroup])[index % kEntriesPerGroup / kBlockSize])[index % kBlockSize];
    }

    void push_back(Entry entry) {
        const std::size_t index = size_;
        Groups& groups = ownGroups();
        if (index % kEntriesPerGroup == 0) groups.push_back(std::make_shared<Group>());
        Group& group = own(groups.back());
        if (index % kBlockSize == 0) group.push_back(std::make_shared<Block>());
        own(group.back()).push_back(std::move(entry));
        ++size_;
    }

    // Calls `change` with the entry at `index` (below size()) to change it; what other copies of
    // the list hold stays as it was.
    template <typename Change>
    void change(std::size_t index, Change&& change) {
        Group& group = own(ownGroups()[index / kEntriesPerGroup]);
        Block& block = own(group[index % kEntriesPerGroup / kBlockSize]);
        std::forward<Change>(change)(block[index % kBlockSize]);
    }

    // The same list when both share all of their storage (also when both are empty).
    bool sharesStorageWith(const SharedBlockList& other) const { return groups_ == other.groups_; }

    // Whether both hold equal entries by `same`.
    template <typename Same>
    bool equals(const SharedBlockList& other, Same same) const {
        if (size_ != other.size_) return false;
        bool equal = true;
        forEachDiffering(other, [&](const Entry& mine, const Entry& theirs, std::size_t) {
            if (equal && !same(mine, theirs)) equal = false;
        });
        return equal;
    }

    // The positions whose entry differs by `same` from `before`'s, ascending; every position when
    // the lengths differ.
    template <typename Same>
    std::vector<std::size_t> changedSince(const SharedBlockList& before, Same same) const {
        std::vector<std::size_t> changed;
        if (size_ != before.size_) {
            changed.resize(size_);
            std::iota(changed.begin(), changed.end(), std::size_t{0});
            return changed;
        }
        forEachDiffering(before, [&](const Entry& mine, const Entry& theirs, std::size_t index) {
            if (!same(mine, theirs)) changed.push_back(index);
        });
        return changed;
    }

private:
    using Block = std::vector<Entry>;
    using Group = std::vector<std::shared_ptr<const Block>>;
    using Groups = std::vector<std::shared_ptr<const Group>>;
    static constexpr std::size_t kEntriesPerGroup = kBlockSize * kGroupSize;

    // The part behind `shared` to change in place: copied first unless this list alone holds it.
    template <typename Part>
    static Part& own(std::shared_ptr<const Part>& shared) {
        if (shared.use_count() != 1) shared = std::make_shared<Part>(*shared);
        return const_cast<Part&>(*shared);  // made non-const by make_shared, held by this list alone
    }
    Groups& ownGroups() {
        if (!groups_) groups_ = std::make_shared<Groups>();
        return own(groups_);
    }

    // Calls `visit` with the entries at the same position of both lists (of equal length) in the
    // blocks they do not share, ascending.
    template <typename Visit>
    void forEachDiffering(const SharedBlockList& other, Visit visit) const {
        if (size_ == 0 || groups_ == other.groups_) return;
        for (std::size_t g = 0; g < groups_->size(); ++g) {
            const auto& mine = (*groups_)[g];
            const auto& theirs = (*other.groups_)[g];
            if (mine == theirs) continue;
            for (std::size_t b = 0; b < mine->size(); ++b) {
                if ((*mine)[b] == (*theirs)[b]) continue;
                const Block& myBlock = *(*mine)[b];
                const Block& theirBlock = *(*theirs)[b];
                const std::size_t first = g * kEntriesPerGroup + b * kBlockSize;
                for (std::size_t i = 0; i < myBlock.size(); ++i) visit(myBlock[i], theirBlock[i], first + i);
            }
        }
    }

    std::shared_ptr<const Groups> groups_;
    std::size_t size_ = 0;
};

}  // namespace qm
