/*
 * Follows sent files, received files and direct messages into the per-peer timelines of
 * UnifyMessageProvider and back out on removal. The send history and the message notifier own
 * their entries, write them to the table and put them into the provider; the provider calls back
 * to those owners when a single message is removed. The tests therefore compare the owners' lists,
 * the timelines and the table rows, which have different limits. A last test covers the transfer
 * mode kept per conversation.
 */
#include "core/cloud/chat_state.h"
#include "core/cloud/direct_message_notifier.h"
#include "core/cloud/unify_message_provider.h"
#include "core/db/db_test_support.h"
#include "core/db/message_db.h"
#include "core/lan/send_history_notifier.h"

#include <QFile>
#include <QTemporaryDir>

namespace qm::test {
namespace {

const ChatUser kMe{QStringLiteral("sp_me"), QStringLiteral("Me")};
const QString kPeer = QStringLiteral("sp_peer");

// Minutes run from 0 to 59, since QTime is invalid beyond that; longer series add seconds to
// at(0).
QDateTime at(int minute) { return QDateTime(QDate(2026, 1, 2), QTime(10, minute, 0, 123)); }

// Without a path the entry has no file on disk; tests that check deletion pass one from makeFile.
SendHistoryEntry sentFile(const QString& id, int minute, std::optional<QString> path = std::nullopt,
                          std::optional<QString> did = kPeer) {
    return SendHistoryEntry{id, id + QStringLiteral(".bin"), FileType::other, std::move(path), 10,
                            QStringLiteral("Peer"), std::move(did), at(minute)};
}

// The alias is "Peer" whatever id is given, so an entry without an id lands in a timeline named
// "Peer", apart from that of kPeer.
ReceiveHistoryEntry receivedFile(const QString& id, int minute, std::optional<QString> path = std::nullopt,
                                 std::optional<QString> did = kPeer) {
    return ReceiveHistoryEntry{id,  id + QStringLiteral(".jpg"), FileType::image,        std::nullopt,
                               std::move(path), false,        20, QStringLiteral("Peer"), std::move(did),
                               at(minute)};
}

DirectMessageEntry textMessage(const QString& id, int minute, const QString& from, const QString& to,
                               int type = DirectMessageEntry::text) {
    return DirectMessageEntry{id,          type, QStringLiteral("text ") + id, QStringLiteral("From"), from,
                              QStringLiteral("To"), to, DirectMessageEntry::sending, at(minute), false};
}

// A missing timeline and an empty one both give an empty list. Where the difference matters, a
// test checks the pointer itself.
QStringList idsOf(const PeerTimeline* timeline) {
    QStringList ids;
    if (!timeline) return ids;
    for (std::size_t i = 0; i < timeline->size(); ++i) ids.append(timeline->at(i).getId());
    return ids;
}

QString makeFile(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // A fatal ASSERT cannot be used here, because GoogleTest allows it only in functions that
    // return void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bytes");
    return path;
}

class ConversationsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The callback reaches through provider_, which is still null at this point, so no entry
        // may be added before the provider exists.
        sendHistory_ = std::make_unique<SendHistoryNotifier>(
            [] { return true; }, dao(), [this](const SendHistoryEntry& e, bool notify) { provider().putSendEntry(e, notify); });
        // The provider and the owners need each other. These callbacks look the owners up when
        // called, so the provider can be built before messages_ is.
        UnifyMessageProvider::Owners owners;
        owners.removeSendEntry = [this](const QString& id) { return sendHistory_->removeEntry(id); };
        owners.removeDirectMessage = [this](const QString& id) { return messages().removeEntry(id); };
        provider_ = std::make_unique<UnifyMessageProvider>(dao(), kMe, owners);
        messages_ = std::make_unique<DirectMessageNotifier>(dao(), *provider_);
    }
    void TearDown() override {
        // The notifier was given the provider, so it has to go first; the database outlives all
        // three.
        messages_.reset();
        provider_.reset();
        sendHistory_.reset();
        DatabaseTest::TearDown();
    }

    MessageEntityDao dao() { return MessageEntityDao(database()); }
    UnifyMessageProvider& provider() { return *provider_; }
    DirectMessageNotifier& messages() { return *messages_; }
    SendHistoryNotifier& sendHistory() { return *sendHistory_; }
    QStringList rowIds() {
        QStringList ids;
        for (const MessageEntityTbData& row : valueOf(await(dao().getList()))) ids.append(row.id);
        // Rows of all peers are listed, sorted by id so that the comparison does not depend on the
        // order of the table.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

private:
    std::unique_ptr<SendHistoryNotifier> sendHistory_;
    std::unique_ptr<UnifyMessageProvider> provider_;
    std::unique_ptr<DirectMessageNotifier> messages_;
};

TEST_F(ConversationsTest, OneTimelinePerPeerNewestFirstWithoutDuplicates) {
    // Each signal tells where an entry of the same id stood before, or -1 if there was none.
    std::vector<qsizetype> puts;
    QObject::connect(&provider(), &UnifyMessageProvider::entryPut,
                     [&puts](const QString&, qsizetype replaced) { puts.push_back(replaced); });
    provider().putSendEntry(sentFile(QStringLiteral("s1"), 1), true);
    provider().putReceiveEntry(receivedFile(QStringLiteral("r1"), 2), true);
    provider().putDirectMessage(textMessage(QStringLiteral("out"), 3, kMe.id, kPeer), true);
    provider().putDirectMessage(textMessage(QStringLiteral("in"), 4, kPeer, kMe.id), true);
    // Neither a clipboard text nor a text between two other devices is a conversation entry.
    provider().putDirectMessage(textMessage(QStringLiteral("clip"), 5, kPeer, kMe.id, DirectMessageEntry::clipboard), true);
    provider().putDirectMessage(textMessage(QStringLiteral("other"), 5, kPeer, QStringLiteral("sp_third")), true);
    // A record without the peer's id is filed under its alias.
    provider().putReceiveEntry(receivedFile(QStringLiteral("anon"), 6, std::nullopt, std::nullopt), true);

    EXPECT_EQ(idsOf(provider().timeline(kPeer)),
              (QStringList{QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("r1"), QStringLiteral("s1")}));
    EXPECT_EQ(idsOf(provider().timeline(QStringLiteral("Peer"))), QStringList{QStringLiteral("anon")});
    EXPECT_EQ(provider().timeline(QStringLiteral("sp_third")), nullptr);
    EXPECT_EQ(provider().timeline(kPeer)->at(1).author(), kMe);
    EXPECT_NE(provider().timeline(kPeer)->at(0).author().id, kMe.id);
    // Seven puts gave five signals, for s1, r1, out, in and anon. The clipboard text and the text
    // for a third device were dropped without one.
    EXPECT_EQ(puts, (std::vector<qsizetype>{-1, -1, -1, -1, -1}));

    // Put again (a status change): one entry of that id, now the newest, and where it stood.
    DirectMessageEntry delivered = textMessage(QStringLiteral("out"), 3, kMe.id, kPeer);
    delivered.status = DirectMessageEntry::delivered;
    // The list was in, out, r1, s1, so "out" is replaced from index 1. It moves to the front
    // although its minute 3 is earlier than the 4 of "in": a put orders by arrival, not by
    // timestamp.
    provider().putDirectMessage(delivered, true);
    EXPECT_EQ(idsOf(provider().timeline(kPeer)),
              (QStringList{QStringLiteral("out"), QStringLiteral("in"), QStringLiteral("r1"), QStringLiteral("s1")}));
    EXPECT_EQ(provider().timeline(kPeer)->at(0).directMessage()->status, DirectMessageEntry::delivered);
    EXPECT_EQ(puts.back(), 1);

    const std::optional<TimelineHead> head = provider().newestMessage(kPeer);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->description, QStringLiteral("text out"));
}

TEST_F(ConversationsTest, HistoryLoadsSortedNewestFirstAndOnlyForThisDevice) {
    const MessageEntityDao d = dao();
    // This writes the row directly, past the notifier and the provider, so the entry can reach a
    // timeline only through initHistory.
    const auto saveText = [&](const DirectMessageEntry& e) {
        return await(MessageDB::saveTxtMessage(d, DirectMessageRecord{e.id, e.messageType, e.data, e.senderAlias,
                                                                      e.senderDeviceId, e.receiverAlias,
                                                                      e.receiverDeviceId, e.status, e.timestamp,
                                                                      e.base64Encoded}));
    };
    // Written out of time order.
    ASSERT_TRUE(await(MessageDB::saveFileReceiveMessage(
        d, ReceivedFileRecord{QStringLiteral("r9"), QStringLiteral("r9.jpg"), QStringLiteral("image"), std::nullopt,
                              QStringLiteral("/d/r9.jpg"), false, 5, QStringLiteral("Peer"), kPeer, at(9)})));
    ASSERT_TRUE(await(MessageDB::saveFileSendMessage(
        d, SentFileRecord{QStringLiteral("s1"), QStringLiteral("s1.bin"), QStringLiteral("other"), std::nullopt, 5,
                          QStringLiteral("Peer"), kPeer, at(1)})));
    ASSERT_TRUE(saveText(textMessage(QStringLiteral("t5"), 5, kPeer, kMe.id)));
    // The receiver is an id other than this device's present one, so the row stays in the table
    // but is left out of the timeline.
    ASSERT_TRUE(saveText(textMessage(QStringLiteral("old-did"), 7, kPeer, QStringLiteral("sp_formerMe"))));
    ASSERT_TRUE(saveText(textMessage(QStringLiteral("clip"), 8, kPeer, kMe.id, DirectMessageEntry::clipboard)));

    int resets = 0;
    QObject::connect(&provider(), &UnifyMessageProvider::allReset, [&resets] { ++resets; });
    ASSERT_TRUE(await(provider().initHistory()));
    // Three of the five rows remain, by minute 9, 5 and 1. The two left out have minutes 7 and 8,
    // so they would show up in between if the filter failed.
    const QStringList expected{QStringLiteral("r9"), QStringLiteral("t5"), QStringLiteral("s1")};
    EXPECT_EQ(idsOf(provider().timeline(kPeer)), expected);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(provider().timeline(kPeer)->at(0).receiveHistory()->path, QStringLiteral("/d/r9.jpg"));
    EXPECT_FALSE(provider().timeline(kPeer)->at(2).sendHistory()->path);

    ASSERT_TRUE(await(provider().initHistory()));  // again: the same, no duplicates
    EXPECT_EQ(idsOf(provider().timeline(kPeer)), expected);

    // Read back from the table, the conversation holds the same entries, oldest first.
    const std::vector<UnifyMessage> whole = valueOf(await(provider().wholeConversation(kPeer)));
    QStringList wholeIds;
    // Entries arrive oldest first; prepending turns them round to match the newest-first list.
    for (const UnifyMessage& entry : whole) wholeIds.prepend(entry.getId());
    EXPECT_EQ(wholeIds, expected);
}

// Sent files s0 (oldest) .. s<count - 1>, one second apart, written to the table and put.
void sendNumbered(SendHistoryNotifier& history, int from, int count) {
    // Numbering starts at from: 130 and 5 give s130 to s134, stamped 130 to 134 seconds after
    // at(0). Number and age thus agree across several calls.
    for (int i = from; i < from + count; ++i) {
        SendHistoryEntry entry = sentFile(QStringLiteral("s%1").arg(i), 0);
        entry.timestamp = at(0).addSecs(i);
        ASSERT_TRUE(await(history.addEntry(entry)));
    }
}

TEST_F(ConversationsTest, ATimelineHoldsItsNewestEntriesAndReadsOlderOnesBackWhileShown) {
    // The checks below fix this limit at 100 entries: of s0 to s129 the timeline keeps s129 down
    // to s30, while the other 30 are only in the table.
    constexpr auto held = UnifyMessageProvider::kHeldEntries;
    sendNumbered(sendHistory(), 0, 130);
    const PeerTimeline* timeline = provider().timeline(kPeer);
    ASSERT_EQ(timeline->size(), held);
    EXPECT_TRUE(timeline->olderStored());
    EXPECT_EQ(timeline->at(held - 1).getId(), QStringLiteral("s30"));

    // A screen shows 120: the next 20 come back from the table, then the last 10, then none.
    auto viewer = std::make_unique<QObject>();
    // The hold is tied to the viewer object and raises the limit for this peer to 120 until that
    // object is destroyed.
    provider().holdShown(viewer.get(), kPeer, 120);
    std::vector<qsizetype> loaded;
    QObject::connect(&provider(), &UnifyMessageProvider::olderLoaded,
                     [&loaded](const QString&, qsizetype count) { loaded.push_back(count); });
    // Reading continues below s30: s29 to s10 are appended at the old end, which makes 120.
    ASSERT_TRUE(await(provider().loadOlder(kPeer, 20)));
    EXPECT_EQ(timeline->size(), 120u);
    EXPECT_EQ(timeline->at(119).getId(), QStringLiteral("s10"));
    EXPECT_TRUE(timeline->olderStored());
    // Fifty are asked for but only s9 to s0 are left. That exhausts the table, so olderStored
    // turns false and the third call below sends no signal.
    ASSERT_TRUE(await(provider().loadOlder(kPeer, 50)));
    EXPECT_EQ(timeline->at(timeline->size() - 1).getId(), QStringLiteral("s0"));
    EXPECT_FALSE(timeline->olderStored());
    ASSERT_TRUE(await(provider().loadOlder(kPeer, 50)));
    EXPECT_EQ(loaded, (std::vector<qsizetype>{20, 10}));

    // New entries keep what the screen shows; once it is gone, only the newest stay.
    sendNumbered(sendHistory(), 130, 5);
    // The 130 loaded entries and 5 new ones are cut to the 120 on hold, s134 to s15, and not to
    // the usual 100.
    EXPECT_EQ(timeline->size(), 120u);
    EXPECT_EQ(timeline->at(0).getId(), QStringLiteral("s134"));
    // Destroying the viewer trims the timeline at once, with no further put: s134 down to s35
    // remain.
    viewer.reset();
    EXPECT_EQ(timeline->size(), held);
    EXPECT_EQ(timeline->at(held - 1).getId(), QStringLiteral("s35"));

    // The whole conversation, the history loaded anew and a cleared peer reach past what is held.
    const std::vector<UnifyMessage> whole = valueOf(await(provider().wholeConversation(kPeer)));
    // Trimming only affects memory. All 135 rows are still in the table, and the whole
    // conversation is read from there.
    ASSERT_EQ(whole.size(), 135u);
    EXPECT_EQ(whole.front().getId(), QStringLiteral("s0"));
    EXPECT_EQ(whole.back().getId(), QStringLiteral("s134"));
    ASSERT_TRUE(await(provider().initHistory()));
    EXPECT_EQ(provider().timeline(kPeer)->size(), held);
    EXPECT_EQ(provider().timeline(kPeer)->at(0).getId(), QStringLiteral("s134"));
    EXPECT_TRUE(provider().timeline(kPeer)->olderStored());
    Device peer;
    peer.did = kPeer;
    // An empty table proves that clearing also removes the rows that were not held in the
    // timeline.
    ASSERT_TRUE(await(provider().removeByChatDevice(peer, false)));
    EXPECT_EQ(rowIds(), QStringList());
}

TEST_F(ConversationsTest, ClearingAPeerDeletesReceivedFilesButNeverSentOnes) {
    QTemporaryDir dir;
    for (const bool deleteFiles : {false, true}) {
        SCOPED_TRACE(deleteFiles ? "with files" : "without files");
        // The first pass leaves both files in place and the second writes them again under the
        // same paths, so each pass starts with both present.
        const QString receivedPath = makeFile(dir, QStringLiteral("in.jpg"));
        const QString sentPath = makeFile(dir, QStringLiteral("out.bin"));
        ASSERT_TRUE(await(sendHistory().addEntry(sentFile(QStringLiteral("s"), 1, sentPath))));
        // The fixture has no owner for received files, so the row and the timeline entry are made
        // separately.
        ASSERT_TRUE(await(MessageDB::saveFileReceiveMessage(
            dao(), ReceivedFileRecord{QStringLiteral("r"), QStringLiteral("in.jpg"), QStringLiteral("image"),
                                      std::nullopt, receivedPath, false, 5, QStringLiteral("Peer"), kPeer, at(2)})));
        provider().putReceiveEntry(receivedFile(QStringLiteral("r"), 2, receivedPath), true);
        ASSERT_TRUE(await(messages().addEntry(textMessage(QStringLiteral("t"), 3, kMe.id, kPeer))));
        // This entry belongs to another peer and has no row. It must still be in its timeline
        // after kPeer is cleared.
        provider().putReceiveEntry(receivedFile(QStringLiteral("elsewhere"), 4, std::nullopt, QStringLiteral("sp_x")), true);

        Device peer;
        peer.did = kPeer;
        peer.alias = QStringLiteral("Peer");
        ASSERT_TRUE(await(provider().removeByChatDevice(peer, deleteFiles)));
        // Clearing leaves an empty timeline in place, not a null one.
        ASSERT_NE(provider().timeline(kPeer), nullptr);
        EXPECT_TRUE(provider().timeline(kPeer)->empty());
        EXPECT_EQ(rowIds(), QStringList());
        EXPECT_EQ(QFile::exists(receivedPath), !deleteFiles);
        EXPECT_TRUE(QFile::exists(sentPath));
        EXPECT_EQ(idsOf(provider().timeline(QStringLiteral("sp_x"))), QStringList{QStringLiteral("elsewhere")});
        // The owners' lists keep their entries.
        EXPECT_EQ(sendHistory().state().size(), deleteFiles ? 2u : 1u);
        EXPECT_FALSE(messages().state().empty());
    }
    Device stranger;
    // With no device id the alias serves as the key. Clearing a peer never seen succeeds and
    // leaves an empty timeline.
    stranger.alias = QStringLiteral("Nobody");
    ASSERT_TRUE(await(provider().removeByChatDevice(stranger, true)));
    ASSERT_NE(provider().timeline(QStringLiteral("Nobody")), nullptr);
    EXPECT_TRUE(provider().timeline(QStringLiteral("Nobody"))->empty());
}

TEST_F(ConversationsTest, RemovingOneMessageTakesItFromItsOwnerAndMayDeleteASentFile) {
    QTemporaryDir dir;
    const QString sentPath = makeFile(dir, QStringLiteral("out.bin"));
    ASSERT_TRUE(await(sendHistory().addEntry(sentFile(QStringLiteral("s"), 1, sentPath))));
    ASSERT_TRUE(await(messages().addEntry(textMessage(QStringLiteral("t"), 2, kMe.id, kPeer))));
    ASSERT_EQ(idsOf(provider().timeline(kPeer)), (QStringList{QStringLiteral("t"), QStringLiteral("s")}));

    // The provider passes the removal on to the send history, so the entry leaves that list too.
    // Here the flag deletes the sent file, which clearing a whole peer leaves alone.
    ASSERT_TRUE(await(provider().removeMessage(QStringLiteral("s"), true)));
    EXPECT_FALSE(QFile::exists(sentPath));
    EXPECT_TRUE(sendHistory().state().empty());
    ASSERT_TRUE(await(provider().removeMessage(QStringLiteral("t"), false)));
    EXPECT_TRUE(messages().state().empty());
    EXPECT_EQ(idsOf(provider().timeline(kPeer)), QStringList());
    EXPECT_EQ(rowIds(), QStringList());
    // Removing an id that is not there counts as success, so a repeated removal does no harm.
    ASSERT_TRUE(await(provider().removeMessage(QStringLiteral("unknown"), true)));
}

TEST_F(ConversationsTest, DirectMessagesKeepTheNewest200AndUpdateOnlyListedOnes) {
    // All share one timestamp, so only the order of adding tells them apart. With ids 0 to 200 the
    // list of 200 loses 0 and ends with 1.
    for (int i = 0; i < 201; ++i) {
        ASSERT_TRUE(await(messages().addEntry(textMessage(QString::number(i), 0, kMe.id, kPeer))));
    }
    ASSERT_EQ(messages().state().size(), 200u);
    EXPECT_EQ(messages().state().front().id, QStringLiteral("200"));
    EXPECT_EQ(messages().state().back().id, QStringLiteral("1"));
    // The three places have limits of their own: 200 in the notifier's list, fewer in the
    // timeline, and all 201 in the table.
    EXPECT_EQ(provider().timeline(kPeer)->size(), UnifyMessageProvider::kHeldEntries);
    EXPECT_EQ(rowIds().size(), 201);

    // The oldest is no longer listed: its state stays as stored.
    ASSERT_TRUE(await(messages().updateEntryState(textMessage(QStringLiteral("0"), 0, kMe.id, kPeer),
                                                  DirectMessageEntry::delivered)));
    // The update reports success, yet the row keeps its old status, because an entry that left the
    // list is passed over.
    EXPECT_EQ(valueOf(await(dao().getByMsgId(QStringLiteral("0"))))->status, DirectMessageEntry::sending);
    const PeerTimeline* timeline = provider().timeline(kPeer);

    // Id 5 is still among the 200 listed but has dropped out of the timeline, which holds 200 down
    // to 101. The update puts it back, at the front.
    ASSERT_TRUE(await(messages().updateEntryState(textMessage(QStringLiteral("5"), 0, kMe.id, kPeer),
                                                  DirectMessageEntry::failed)));
    EXPECT_EQ(timeline->at(0).getId(), QStringLiteral("5"));
    EXPECT_EQ(timeline->at(0).directMessage()->status, DirectMessageEntry::failed);
    // Looked up by id, since its place in the list is not what is checked. The search must
    // succeed, as ids 1 to 200 are listed.
    const auto listed = std::find_if(messages().state().begin(), messages().state().end(),
                                     [](const DirectMessageEntry& e) { return e.id == QStringLiteral("5"); });
    EXPECT_EQ(listed->status, DirectMessageEntry::failed);
    const std::optional<MessageEntityTbData> row = valueOf(await(dao().getByMsgId(QStringLiteral("5"))));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, DirectMessageEntry::failed);
}

TEST(ChatStateProvider, AllDevicesStartRemoteOthersAuto) {
    ChatStateProvider modes;
    EXPECT_EQ(modes.getTargetChatState(QStringLiteral("all")).tMode, TransferMode::remote);
    EXPECT_EQ(modes.getTargetChatState(QStringLiteral("k1")).tMode, TransferMode::autoMode);
    modes.setTargetChatState(QStringLiteral("k1"), ChatState{TransferMode::local});
    // A change without a key must not touch other conversations: k1 keeps its own mode, and k2,
    // never set, still answers with the automatic one.
    modes.setTargetChatState(std::nullopt, ChatState{TransferMode::remote});
    EXPECT_EQ(modes.getTargetChatState(QStringLiteral("k1")).tMode, TransferMode::local);
    EXPECT_EQ(modes.getTargetChatState(QStringLiteral("k2")).tMode, TransferMode::autoMode);
    EXPECT_EQ(modes.getTargetChatState(QStringLiteral("all")).tMode, TransferMode::remote);
    EXPECT_EQ(ChatState{TransferMode::local}.toString(), QStringLiteral("ChatState(tMode: local)"));
}

}  // namespace
}  // namespace qm::test
