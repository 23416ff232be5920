/*
 * Finds a free numbered name by trying to make the file and reading errno after each failure:
 * EEXIST moves on to the next number, anything else ends the search. The mutex covers only the
 * memory of last numbers, not the attempts, so two threads may try the same number; the exclusive
 * creation decides which gets it.
 */
#include "core/lan/numbered_names.h"

#include "core/foundation/file_names.h"

#include <cerrno>

namespace qm {

NumberedNames::Outcome NumberedNames::place(const QString& folder, const QString& fileName, const Probes& probes,
                                            int maxCount) {
    if (probes.place(fileName) == 0) return {true, 1};
    if (errno != EEXIST) return {false, 1};
    // Names that differ only in their number or the case of their extension share their numbers.
    const QString key = folder + u'\0' + withCount(fileName, 0);
    const int last = remembered(key);
    // With 5 remembered, still present and maxCount 10, the search starts at 6; with 10 remembered
    // it starts at 2 again.
    const int start = last >= 2 && last < maxCount && probes.exists(withCount(fileName, last)) ? last + 1 : 2;
    const auto tryRange = [&](int from, int to) -> Outcome {
        for (int count = from; count <= to; ++count) {
            if (probes.place(withCount(fileName, count)) == 0) {
                remember(key, count);
                return {true, count};
            }
            if (errno != EEXIST) return {false, count};
        }
        return {};
    };
    // A count other than 0 without placement is a real error, so the lower numbers are not tried.
    // If start was 2, the second range is empty and yields count 0.
    if (const Outcome above = tryRange(start, maxCount); above.placed || above.count != 0) return above;
    return tryRange(2, start - 1);  // every number after the remembered one is taken
}

int NumberedNames::remembered(const QString& key) const {
    const std::lock_guard lock(mutex_);
    return last_.value(key, 0);
}

void NumberedNames::remember(const QString& key, int count) {
    const std::lock_guard lock(mutex_);
    // A known key keeps its place in order_, so eviction goes by first insertion, not last use.
    if (const auto known = last_.find(key); known != last_.end()) {
        *known = count;
        return;
    }
    if (capacity_ == 0) return;
    if (order_.size() >= capacity_) {
        last_.remove(order_.front());
        order_.pop_front();
    }
    last_.insert(key, count);
    order_.push_back(key);
}

}  // namespace qm
