#include "core/cloud/peer_timeline.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

UnifyMessage textAt(int second) {
    const QString id = QStringLiteral("t-%1").arg(second);
    DirectMessageEntry entry{id, DirectMessageEntry::text, id, QStringLiteral("Me"), QStringLiteral("sp_me"),
                             QStringLiteral("Peer"), QStringLiteral("sp_peer"), DirectMessageEntry::delivered,
                             QDateTime::fromSecsSinceEpoch(1700000000 + second), false};
    return UnifyMessage(ChatUser{QStringLiteral("sp_me"), QStringLiteral("Me")}, entry);
}

// Every entry's index, by id and by position, newest first.
void expectHeld(const PeerTimeline& timeline, const std::vector<int>& newestFirst) {
    ASSERT_EQ(timeline.size(), newestFirst.size());
    for (std::size_t i = 0; i < newestFirst.size(); ++i) {
        const QString id = QStringLiteral("t-%1").arg(newestFirst[i]);
        EXPECT_EQ(timeline.at(i).getId(), id) << "index " << i;
        EXPECT_EQ(timeline.indexOf(id), i) << qPrintable(id);
    }
}

std::vector<UnifyMessage> texts(std::initializer_list<int> seconds) {
    std::vector<UnifyMessage> entries;
    for (const int second : seconds) entries.push_back(textAt(second));
    return entries;
}

// Older pages go in at the oldest end and new entries at the newest; ids keep pointing at their
// entries whichever end moved last.
TEST(PeerTimeline, IndexesHoldAcrossPutsAtBothEndsDropsAndRemovals) {
    PeerTimeline timeline;
    for (const int second : {10, 11, 12}) timeline.put(textAt(second));
    expectHeld(timeline, {12, 11, 10});

    EXPECT_EQ(timeline.putOlder(texts({9, 8})), 2u);
    expectHeld(timeline, {12, 11, 10, 9, 8});
    // An entry held already is passed over, and so is a repeat within the page.
    EXPECT_EQ(timeline.putOlder(texts({8, 7, 7, 6})), 2u);
    expectHeld(timeline, {12, 11, 10, 9, 8, 7, 6});

    timeline.put(textAt(13));
    EXPECT_EQ(timeline.dropOldestBeyond(5), 3u);
    EXPECT_TRUE(timeline.olderStored());
    expectHeld(timeline, {13, 12, 11, 10, 9});
    EXPECT_FALSE(timeline.indexOf(QStringLiteral("t-6")));

    // Put again: the entry moves to the newest end and says where it stood.
    EXPECT_EQ(timeline.put(textAt(11)), 2u);
    expectHeld(timeline, {11, 13, 12, 10, 9});
    ASSERT_TRUE(timeline.remove(QStringLiteral("t-12")));
    expectHeld(timeline, {11, 13, 10, 9});

    EXPECT_EQ(timeline.putOlder(texts({5})), 1u);
    timeline.sortByTimestamp();
    expectHeld(timeline, {13, 11, 10, 9, 5});
}

// The held entries older than a time are counted whatever order they were put in, and follow
// every way an entry comes and goes.
TEST(PeerTimeline, CountsTheHeldEntriesOlderThanATime) {
    const auto before = [](int second) { return QDateTime::fromSecsSinceEpoch(1700000000 + second); };
    PeerTimeline timeline;
    for (const int second : {10, 4, 12, 4}) timeline.put(textAt(second));  // the second 4 is put again
    EXPECT_EQ(timeline.countOlderThan(before(4)), 0u);
    EXPECT_EQ(timeline.countOlderThan(before(5)), 1u);
    EXPECT_EQ(timeline.countOlderThan(before(13)), 3u);

    EXPECT_EQ(timeline.putOlder(texts({3, 2})), 2u);
    EXPECT_EQ(timeline.countOlderThan(before(5)), 3u);
    ASSERT_TRUE(timeline.remove(QStringLiteral("t-3")));
    EXPECT_EQ(timeline.countOlderThan(before(5)), 2u);
    // The oldest held are 2 and then 10 (4 was put again, so it is the newest held).
    EXPECT_EQ(timeline.dropOldestBeyond(2), 2u);
    expectHeld(timeline, {4, 12});
    EXPECT_EQ(timeline.countOlderThan(before(5)), 1u);
    EXPECT_EQ(timeline.countOlderThan(before(13)), 2u);
}

}  // namespace
}  // namespace qm
