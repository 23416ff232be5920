#pragma once

#include <cstddef>
#include <numeric>
#include <vector>

namespace qm {

// The positions at which two lists kept in shared blocks of `blockSize` entries differ, ascending;
// every position of `now` when the lengths differ. A block both lists share is passed over whole,
// so the cost follows what changed rather than the length.
template <typename Blocks, typename SameEntry>
std::vector<std::size_t> changedPositions(const Blocks& now, std::size_t nowSize, const Blocks& before,
                                          std::size_t beforeSize, std::size_t blockSize, SameEntry same) {
    std::vector<std::size_t> changed;
    if (nowSize != beforeSize) {
        changed.resize(nowSize);
        std::iota(changed.begin(), changed.end(), std::size_t{0});
        return changed;
    }
    for (std::size_t b = 0; b < now.size(); ++b) {
        if (now[b] == before[b]) continue;
        const auto& mine = *now[b];
        const auto& theirs = *before[b];
        for (std::size_t i = 0; i < mine.size(); ++i)
            if (!same(mine[i], theirs[i])) changed.push_back(b * blockSize + i);
    }
    return changed;
}

}  // namespace qm
