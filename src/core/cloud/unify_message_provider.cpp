/*
 * Keeps one timeline per peer in memory and reads or deletes the matching table rows through the
 * DAO. Live entries come in through the puts and stored rows through entryOf; both must arrive at
 * the same peer key for one peer. Each put trims the timeline to 100 entries or to the depth of
 * its deepest viewer, and loadOlder extends it again at the old end. Database answers arrive
 * later, in continuations tied to this object, so those that need a timeline look it up again by
 * key rather than keep a pointer across the wait.
 */
#include "core/cloud/unify_message_provider.h"

#include "core/db/message_db.h"
#include "core/foundation/app_thread.h"
#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"

#include <QUuid>

namespace qm {
namespace {

const Logger unifyMessageProviderLog(QStringLiteral("UnifyMessageProvider"));

// Turns an empty column into an absent value, so a row without a path gives an entry without one.
std::optional<QString> presentText(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

Result<SendHistoryEntry> sendEntryOf(const MessageEntityTbData& row) {
    const Result<FileType> type = fileTypeFromString(row.fileType);
    if (!type) return type.error();
    // The members are filled by position, so this list must follow their order in
    // SendHistoryEntry; two swapped strings would still compile.
    return SendHistoryEntry{row.id,           row.fileName,  *type, presentText(row.path), row.fileSize,
                            row.receiverAlias, presentText(row.receiverDeviceId), row.timestamp,
                            sendOutcomeOfCode(row.status)};
}

Result<ReceiveHistoryEntry> receiveEntryOf(const MessageEntityTbData& row) {
    const Result<ReceivedFileRecord> record = MessageEntityDao::toReceiveHistoryEntry(row);
    if (!record) return record.error();
    // The DAO's record still has the file type as text, so a row can fail here even after the DAO
    // has accepted it.
    const Result<FileType> type = fileTypeFromString(record->fileType);
    if (!type) return type.error();
    return ReceiveHistoryEntry{record->id,       record->fileName,       *type,
                               record->mediaId,  record->path,           record->savedToGallery,
                               record->fileSize, record->senderAlias,    record->senderDeviceId,
                               record->timestamp};
}

DirectMessageEntry directEntryOf(const MessageEntityTbData& row) {
    return DirectMessageEntry{row.id,
                              static_cast<int>(row.messageType),
                              row.data,
                              row.senderAlias,
                              row.senderDeviceId,
                              row.receiverAlias,
                              row.receiverDeviceId,
                              static_cast<int>(row.status),
                              row.timestamp,
                              false};
}

// Live puts and stored rows both take their key from here. Falling back to the alias for an absent
// or empty device id in only one of them would split a conversation over two timelines.
QString sendPeerKey(const SendHistoryEntry& entry) {
    return entry.receiverDeviceId && !entry.receiverDeviceId->isEmpty() ? *entry.receiverDeviceId
                                                                         : entry.receiverAlias;
}

QString receivePeerKey(const ReceiveHistoryEntry& entry) {
    return entry.senderDeviceId && !entry.senderDeviceId->isEmpty() ? *entry.senderDeviceId : entry.senderAlias;
}

QString newUserId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

UnifyMessageProvider::UnifyMessageProvider(MessageEntityDao dao, ChatUser user, Owners owners, QObject* parent)
    : dao_(dao), user_(std::move(user)), owners_(std::move(owners)) {
    setParent(parent);
}

// The pointer leads into the hash's own storage, and an insertion may move that. Use it at once
// and do not keep it across a put.
const PeerTimeline* UnifyMessageProvider::timeline(const QString& peerKey) const {
    const auto found = timelines_.constFind(peerKey);
    return found == timelines_.constEnd() ? nullptr : &*found;
}

void UnifyMessageProvider::putSendEntry(const SendHistoryEntry& entry, bool notify) {
    putEntry(sendPeerKey(entry), UnifyMessage(user_, entry), notify);
}

void UnifyMessageProvider::putReceiveEntry(const ReceiveHistoryEntry& entry, bool notify) {
    // The entry's own id stands in as the author's id, as it does in entryOf, so the author id
    // does not identify the peer; the timeline key does.
    putEntry(receivePeerKey(entry), UnifyMessage(ChatUser{entry.id, std::nullopt}, entry), notify);
}

void UnifyMessageProvider::putDirectMessage(const DirectMessageEntry& entry, bool notify) {
    if (entry.messageType != DirectMessageEntry::text) return;
    const QString& myDid = user_.id;
    // Tested first, so a message this device sent to itself is filed once, as its own. A message
    // between two other devices matches neither branch and is dropped.
    if (entry.senderDeviceId == myDid) {
        putEntry(entry.receiverDeviceId, UnifyMessage(user_, entry), notify);
    } else if (entry.receiverDeviceId == myDid) {
        // The author gets a new random id at each call, so two messages from one peer have
        // different authors and cannot be grouped by author id.
        putEntry(entry.senderDeviceId, UnifyMessage(ChatUser{newUserId(), std::nullopt}, entry), notify);
    }
}

void UnifyMessageProvider::putEntry(const QString& peerKey, UnifyMessage entry, bool notify) {
    QM_ASSERT_APP_THREAD();
    // The subscript creates the timeline at the peer's first entry. The put and the trim both come
    // before the signals, so listeners find the timeline in its final state.
    const std::optional<std::size_t> replaced = timelines_[peerKey].put(std::move(entry));
    dropUnshown(peerKey);
    if (!notify) return;
    emit entryPut(peerKey, replaced ? static_cast<qsizetype>(*replaced) : -1);
    emit changed();
}

void UnifyMessageProvider::dropUnshown(const QString& peerKey) {
    QM_ASSERT_APP_THREAD();
    const auto found = timelines_.find(peerKey);
    if (found == timelines_.end()) return;
    // With viewers at depths 40 and 250 on this peer, keep ends at 250; with only the first of
    // them it stays at 100.
    std::size_t keep = kHeldEntries;
    for (const auto& [shownPeer, depth] : std::as_const(shown_))
        if (shownPeer == peerKey) keep = std::max(keep, depth);
    found->dropOldestBeyond(keep);
}

void UnifyMessageProvider::holdShown(const QObject* viewer, const QString& peerKey, std::size_t depth) {
    const auto before = shown_.constFind(viewer);
    if (before == shown_.constEnd()) {
        // Connected only when the viewer is not yet known, so repeated calls do not pile up
        // connections. The slot uses the pointer just as a hash key, since the object behind it is
        // already being destroyed.
        connect(viewer, &QObject::destroyed, this, [this, viewer] {
            const auto gone = shown_.constFind(viewer);
            if (gone == shown_.constEnd()) return;
            // Copied before the erase destroys the pair it comes from. The erase has to precede
            // the trim, or the viewer that is gone would still count.
            const QString peerKey = gone->first;
            shown_.erase(gone);
            dropUnshown(peerKey);
        });
        shown_.insert(viewer, {peerKey, depth});
        return;
    }
    // A copy, because the insert below overwrites the value that the iterator points to.
    const std::pair<QString, std::size_t> previous = *before;
    shown_.insert(viewer, {peerKey, depth});
    // A deeper view of the same peer needs no trim. Going from 300 to 150 on one peer cuts its
    // timeline to 150; going from peer A at 300 to peer B cuts A to 100, unless another viewer of
    // A needs more.
    if (previous.first != peerKey || depth < previous.second) dropUnshown(previous.first);
}

// A file row that does not convert is logged and gives none. A text of another type or between
// other devices, and a row of any other kind, give none silently.
std::optional<std::pair<QString, UnifyMessage>> UnifyMessageProvider::entryOf(const MessageEntityTbData& row) const {
    if (row.msgEntityType == QStringLiteral("fileSend")) {
        const Result<SendHistoryEntry> entry = sendEntryOf(row);
        if (entry) return std::pair{sendPeerKey(*entry), UnifyMessage(user_, *entry)};
        unifyMessageProviderLog.warning(QStringLiteral("a sent-file row is skipped"), peerText(entry.error().message));
    } else if (row.msgEntityType == QStringLiteral("fileReceive")) {
        const Result<ReceiveHistoryEntry> entry = receiveEntryOf(row);
        if (entry) return std::pair{receivePeerKey(*entry), UnifyMessage(ChatUser{entry->id, std::nullopt}, *entry)};
        unifyMessageProviderLog.warning(QStringLiteral("a received-file row is skipped"), peerText(entry.error().message));
    } else if (row.msgEntityType == QStringLiteral("txt")) {
        const DirectMessageEntry entry = directEntryOf(row);
        if (entry.messageType != DirectMessageEntry::text) return std::nullopt;
        if (entry.senderDeviceId == user_.id) return std::pair{entry.receiverDeviceId, UnifyMessage(user_, entry)};
        if (entry.receiverDeviceId == user_.id)
            return std::pair{entry.senderDeviceId, UnifyMessage(ChatUser{newUserId(), std::nullopt}, entry)};
    }
    return std::nullopt;
}

MessageEntityDao::ConversationQuery UnifyMessageProvider::conversationQuery(const QString& peerKey) const {
    // No time bound and a limit of -1 stand for the whole conversation, as wholeConversation and
    // removeByChatDevice need it; loadOlder sets both itself.
    return MessageEntityDao::ConversationQuery{peerKey, user_.id, DirectMessageEntry::text, std::nullopt, -1};
}

Future<Status> UnifyMessageProvider::initHistory() {
    auto [future, promise] = Future<Status>::make();
    dao_.getList().then(this, [this, promise = promise](Result<std::vector<MessageEntityTbData>> rows) {
        if (!rows) {
            unifyMessageProviderLog.warning(QStringLiteral("the conversation history cannot be read"), rows.error().message);
            return promise.set(rows.error());
        }
        for (const MessageEntityTbData& row : *rows)
            if (std::optional<std::pair<QString, UnifyMessage>> entry = entryOf(row))
                timelines_[entry->first].put(std::move(entry->second));
        for (auto timeline = timelines_.begin(); timeline != timelines_.end(); ++timeline) {
            // The sort has to come before the trim, which cuts at the old end and would otherwise
            // drop entries by the order of the rows. Entries put while the rows were being read
            // are sorted in with them.
            timeline->sortByTimestamp();
            dropUnshown(timeline.key());
        }
        emit allReset();
        emit changed();
        promise.set(Status());
    });
    return future;
}

Future<Status> UnifyMessageProvider::loadOlder(const QString& peerKey, std::size_t count) {
    const PeerTimeline* held = timeline(peerKey);
    // An unknown peer, a timeline with nothing older stored and a count of zero all succeed at
    // once, without a query.
    if (!held || !held->olderStored() || count == 0) return ready(Status());
    MessageEntityDao::ConversationQuery query = conversationQuery(peerKey);
    // From the second of the oldest held entry on; the held entries met on the way are passed over.
    std::size_t passedOver = 0;
    if (!held->empty()) {
        // Works in whole seconds. If the oldest held entry is from second 1000, the query asks for
        // rows up to 1000, and countOlderThan(1001) counts the held entries of that second, say 3.
        // With a count of 20 the limit becomes 23, so 20 further rows still fit when those 3 come
        // back.
        const qint64 oldest = held->at(held->size() - 1).getTimestamp().toSecsSinceEpoch();
        query.atOrBefore = QDateTime::fromSecsSinceEpoch(oldest);
        passedOver = held->countOlderThan(QDateTime::fromSecsSinceEpoch(oldest + 1));
    }
    query.limit = static_cast<qint64>(count + passedOver);
    auto [future, promise] = Future<Status>::make();
    dao_.getConversation(query).then(this, [this, peerKey, limit = query.limit, promise = promise](
                                               Result<std::vector<MessageEntityTbData>> rows) {
        if (!rows) {
            unifyMessageProviderLog.warning(QStringLiteral("older conversation entries cannot be read"), rows.error().message);
            return promise.set(rows.error());
        }
        const auto found = timelines_.find(peerKey);
        if (found == timelines_.end()) return promise.set(Status());
        std::vector<UnifyMessage> older;
        for (const MessageEntityTbData& row : *rows)
            if (std::optional<std::pair<QString, UnifyMessage>> entry = entryOf(row)) older.push_back(std::move(entry->second));
        const std::size_t added = found->putOlder(std::move(older));
        // A full answer means that more may be stored: with a limit of 23, 23 rows keep the flag
        // set and 22 clear it. The rows are counted, not the entries added, so skipped or already
        // held ones do not end the paging early.
        found->setOlderStored(static_cast<qint64>(rows->size()) >= limit);
        if (added > 0) emit olderLoaded(peerKey, static_cast<qsizetype>(added));
        promise.set(Status());
    });
    return future;
}

Future<Result<std::vector<UnifyMessage>>> UnifyMessageProvider::wholeConversation(const QString& peerKey) {
    auto [future, promise] = Future<Result<std::vector<UnifyMessage>>>::make();
    dao_.getConversation(conversationQuery(peerKey)).then(this, [this, peerKey, promise = promise](
                                                                    Result<std::vector<MessageEntityTbData>> rows) {
        if (!rows) return promise.set(rows.error());
        // What is only stored is older than what is held: it goes first, oldest first.
        const PeerTimeline* held = timeline(peerKey);
        std::vector<UnifyMessage> all;
        // The rows arrive newest first, so they are walked backwards.
        for (auto row = rows->rbegin(); row != rows->rend(); ++row) {
            // A held entry is taken from memory below instead; without this test it would appear
            // twice.
            if (held && held->indexOf(row->id)) continue;
            if (std::optional<std::pair<QString, UnifyMessage>> entry = entryOf(*row)) all.push_back(std::move(entry->second));
        }
        if (held) all.insert(all.end(), held->oldestFirst().begin(), held->oldestFirst().end());
        promise.set(std::move(all));
    });
    return future;
}

Future<Status> UnifyMessageProvider::removeFromOwner(const UnifyMessage& entry, const QString& id) {
    const auto& remove = entry.directMessage()    ? owners_.removeDirectMessage
                         : entry.receiveHistory() ? owners_.removeReceiveEntry
                                                  : owners_.removeSendEntry;
    // An owner's removal deletes the table row too, so the row is deleted directly only for a kind
    // that has no owner function.
    if (remove) return remove(id);
    return MessageDB::removeMessageByMsgId(dao_, id);
}

Future<Status> UnifyMessageProvider::removeMessage(const QString& id, bool deleteLocalFile) {
    auto [future, promise] = Future<Status>::make();
    // The keys are copied, so timelines may come and go between two removals without disturbing
    // the walk. One created meanwhile is not visited.
    removeMessageFrom(std::make_shared<QStringList>(timelines_.keys()), id, deleteLocalFile, promise, Status());
    return future;
}

// One peer after the other, each removal awaited before the next timeline is looked at.
void UnifyMessageProvider::removeMessageFrom(std::shared_ptr<QStringList> peers, QString id, bool deleteLocalFile,
                                             Promise<Status> promise, Status outcome) {
    while (!peers->isEmpty()) {
        const QString peerKey = peers->takeFirst();
        const auto found = timelines_.find(peerKey);
        // The timeline may have gone since the keys were copied.
        if (found == timelines_.end()) continue;
        std::optional<UnifyMessage> removed = found->remove(id);
        if (!removed) continue;
        if (deleteLocalFile) deleteUnifyMessageFile(*removed);
        emit timelineReset(peerKey);
        emit changed();
        // The walk resumes with the remaining peers once this removal has finished, whether it
        // succeeded or not. The promise gets the last failure: a failure followed by a success
        // still reports the failure.
        removeFromOwner(*removed, id).then(this, [=, this](Status status) {
            removeMessageFrom(peers, id, deleteLocalFile, promise, status.ok() ? outcome : status);
        });
        return;
    }
    promise.set(outcome);
}

Future<Status> UnifyMessageProvider::removeByChatDevice(const Device& peer, bool deleteLocalFile) {
    const QString peerKey = timelineKey(peer);
    std::shared_ptr<const PeerTimeline> removed = std::make_shared<PeerTimeline>(timelines_.take(peerKey));
    // Entries put while the query below runs land in this new timeline, apart from the removed
    // ones.
    timelines_.insert(peerKey, PeerTimeline());
    emit timelineReset(peerKey);
    emit changed();
    // The entries no longer held are read back, so that their rows and files go too.
    auto [future, promise] = Future<Status>::make();
    dao_.getConversation(conversationQuery(peerKey)).then(this, [this, peerKey, removed, deleteLocalFile, promise = promise](
                                                                    Result<std::vector<MessageEntityTbData>> rows) {
        // When the read fails, no row or file is deleted, although the timeline has already been
        // emptied.
        if (!rows) return promise.set(rows.error());
        std::vector<UnifyMessage> gone(removed->oldestFirst().begin(), removed->oldestFirst().end());
        const PeerTimeline* putSince = timeline(peerKey);
        for (const MessageEntityTbData& row : *rows) {
            // Entries in the removed timeline are already in the list, and those put since then
            // must survive. What passes is stored only, and goes too.
            if (removed->indexOf(row.id) || (putSince && putSince->indexOf(row.id))) continue;
            if (std::optional<std::pair<QString, UnifyMessage>> entry = entryOf(row)) gone.push_back(std::move(entry->second));
        }
        QStringList ids;
        ids.reserve(static_cast<qsizetype>(gone.size()));
        for (const UnifyMessage& entry : gone) {
            ids.append(entry.getId());
            // Files this device sent stay: they are the user's originals.
            if (deleteLocalFile && !entry.sendHistory()) deleteUnifyMessageFile(entry);
        }
        if (ids.isEmpty()) return promise.set(Status());
        MessageDB::removeMessagesByMsgIds(dao_, ids).then(this, [promise](Status status) { promise.set(status); });
    });
    return future;
}

std::optional<TimelineHead> UnifyMessageProvider::newestMessage(const QString& peerKey) const {
    const PeerTimeline* found = timeline(peerKey);
    // The empty timeline that removeByChatDevice leaves behind gives no head, just like an unknown
    // peer.
    if (!found || found->empty()) return std::nullopt;
    const UnifyMessage& newest = found->newest();
    return TimelineHead{newest.getTimestamp(), newest.msgDescription()};
}

}  // namespace qm
