#include "core/foundation/shared_block_list.h"

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace {

using List = SharedBlockList<int>;

// Enough entries for three groups, the last one partly filled.
constexpr int kCount = static_cast<int>(2 * List::kBlockSize * List::kGroupSize + List::kBlockSize + 5);

List numbered(int count) {
    std::vector<int> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = i;
    return List(values);
}

TEST(SharedBlockList, ChangesReachOnlyTheChangedCopyAndAreFoundAgain) {
    const List original = numbered(kCount);
    List changed = original;
    // Both ends of blocks and of groups, the last entry, and one position twice.
    const std::vector<std::size_t> positions{0, 31, 32, 2047, 2048, 4100, static_cast<std::size_t>(kCount - 1)};
    for (const std::size_t at : positions) changed.change(at, [](int& value) { value = -value - 1; });
    changed.change(31, [](int& value) { value -= 1000; });

    for (int i = 0; i < kCount; ++i) ASSERT_EQ(original[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(changed[31], -32 - 1000);
    EXPECT_EQ(changed[4100], -4101);
    EXPECT_EQ(changed.changedSince(original, std::equal_to<int>()), positions);
    EXPECT_TRUE(original.changedSince(original, std::equal_to<int>()).empty());
    EXPECT_FALSE(changed.equals(original, std::equal_to<int>()));
    EXPECT_FALSE(changed.sharesStorageWith(original));

    // Changed back by value, the lists are equal though they no longer share their storage.
    List restored = changed;
    for (const std::size_t at : positions) restored.change(at, [at](int& value) { value = static_cast<int>(at); });
    EXPECT_TRUE(restored.equals(original, std::equal_to<int>()));
    EXPECT_TRUE(restored.changedSince(original, std::equal_to<int>()).empty());
}

TEST(SharedBlockList, AppendingToACopyLeavesTheOriginalAlone) {
    List original;
    for (int i = 0; i < 100; ++i) original.push_back(i);
    List longer = original;
    longer.push_back(100);
    longer.change(99, [](int& value) { value = 0; });

    EXPECT_EQ(original.size(), 100u);
    EXPECT_EQ(original[99], 99);
    EXPECT_EQ(longer.size(), 101u);
    EXPECT_EQ(longer[99], 0);
    EXPECT_EQ(longer[100], 100);
    // Lengths that differ: every position counts as changed.
    EXPECT_EQ(longer.changedSince(original, std::equal_to<int>()).size(), 101u);
    EXPECT_FALSE(longer.equals(original, std::equal_to<int>()));

    // Built one by one across a group's end, the list equals the one built whole.
    List appended;
    for (int i = 0; i < kCount; ++i) appended.push_back(i);
    EXPECT_TRUE(appended.equals(numbered(kCount), std::equal_to<int>()));
    EXPECT_TRUE(List().equals(List(std::vector<int>{}), std::equal_to<int>()));
}

}  // namespace
}  // namespace qm
