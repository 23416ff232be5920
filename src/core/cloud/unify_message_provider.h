#pragma once

#include "core/cloud/conversations.h"
#include "core/cloud/peer_timeline.h"
#include "core/cloud/unify_message.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"
#include "core/lan/receive_history_notifier.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qm {

// The device conversations: one timeline per peer merging the files sent to it, the files
// received from it and the direct texts exchanged with it, newest first. Rebuilt from the LAN
// history table at start, then fed by the send and receive histories and the direct messages.
// Each timeline holds its newest entries only (and as many as a screen shows); older ones are
// read back from the table on request, so a long-running program does not grow with every
// transfer. Application thread only.
class UnifyMessageProvider : public LanTimelines, public ConversationTimelines {
    Q_OBJECT
public:
    // Where each kind of entry is kept besides the timeline; each removal deletes the table row too.
    struct Owners {
        std::function<Future<Status>(const QString& id)> removeSendEntry;
        std::function<Future<Status>(const QString& id)> removeReceiveEntry;
        std::function<Future<Status>(const QString& id)> removeDirectMessage;
    };

    // `user` is this device's chat user: its device id and alias.
    UnifyMessageProvider(MessageEntityDao dao, ChatUser user, Owners owners, QObject* parent = nullptr);

    const ChatUser& user() const { return user_; }
    const MessageEntityDao& messageEntityDao() const { return dao_; }

    // Entries each timeline holds when no screen shows more.
    static constexpr std::size_t kHeldEntries = 100;

    // The peer's timeline; none when nothing was ever put under the key.
    const PeerTimeline* timeline(const QString& peerKey) const;
    const PeerTimeline* timelineOf(const Device& peer) const { return timeline(timelineKey(peer)); }

    // The puts: with `notify`, listeners hear of the change; without, nobody does (history load).
    void putSendEntry(const SendHistoryEntry& entry, bool notify = false);
    void putReceiveEntry(const ReceiveHistoryEntry& entry, bool notify) override;
    // Only text messages from or to this device's id enter a timeline.
    void putDirectMessage(const DirectMessageEntry& entry, bool notify = false);

    // Rebuilds the timelines from the history table, each ordered newest first.
    Future<Status> initHistory();
    // Takes the entry of that id out of every timeline and its owner; with `deleteLocalFile` its
    // file goes too, whatever its kind.
    Future<Status> removeMessage(const QString& id, bool deleteLocalFile);
    // Empties the peer's timeline and deletes its rows; with `deleteLocalFile` the received
    // files go too, never the sent ones. The owners' in-memory lists keep their entries.
    Future<Status> removeByChatDevice(const Device& peer, bool deleteLocalFile);

    std::optional<TimelineHead> newestMessage(const QString& peerKey) const override;

    // `viewer` shows up to the `depth` newest entries of the peer's timeline, which then holds at
    // least as many until the viewer changes it or is destroyed.
    void holdShown(const QObject* viewer, const QString& peerKey, std::size_t depth);
    // Reads up to `count` entries older than those the peer's timeline holds back from the
    // history table into it; `olderLoaded` tells how many came.
    Future<Status> loadOlder(const QString& peerKey, std::size_t count);
    // The peer's whole conversation, oldest first: the stored entries and those only held.
    Future<Result<std::vector<UnifyMessage>>> wholeConversation(const QString& peerKey);

signals:
    // An entry became the newest of the peer's timeline; `replacedIndex` is where the entry it
    // replaced stood before (counted from the newest), or -1 when it is new.
    void entryPut(const QString& peerKey, qsizetype replacedIndex);
    // The peer's timeline changed otherwise (an entry removed, the timeline emptied).
    void timelineReset(const QString& peerKey);
    // Every timeline may have changed (the history was loaded).
    void allReset();
    // `count` older entries were read back into the peer's timeline, at its oldest end.
    void olderLoaded(const QString& peerKey, qsizetype count);

private:
    void putEntry(const QString& peerKey, UnifyMessage entry, bool notify);
    // Drops what no viewer of the peer shows beyond the held entries.
    void dropUnshown(const QString& peerKey);
    // The stored row as a timeline entry with its peer's key; none for a row that no timeline shows.
    std::optional<std::pair<QString, UnifyMessage>> entryOf(const MessageEntityTbData& row) const;
    MessageEntityDao::ConversationQuery conversationQuery(const QString& peerKey) const;
    void removeMessageFrom(std::shared_ptr<QStringList> peers, QString id, bool deleteLocalFile,
                           Promise<Status> promise, Status outcome);
    Future<Status> removeFromOwner(const UnifyMessage& entry, const QString& id);

    MessageEntityDao dao_;
    ChatUser user_;
    Owners owners_;
    QHash<QString, PeerTimeline> timelines_;
    QHash<const QObject*, std::pair<QString, std::size_t>> shown_;  // viewer → its peer and depth
};

}  // namespace qm
