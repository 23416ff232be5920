#include "core/cloud/unify_message_provider.h"

#include "core/db/message_db.h"
#include "core/foundation/logger.h"

#include <QUuid>

namespace qm {
namespace {

const Logger unifyMessageProviderLog(QStringLiteral("UnifyMessageProvider"));

std::optional<QString> presentText(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

Result<SendHistoryEntry> sendEntryOf(const MessageEntityTbData& row) {
    const Result<FileType> type = fileTypeFromString(row.fileType);
    if (!type) return type.error();
    return SendHistoryEntry{row.id,           row.fileName,  *type, presentText(row.path), row.fileSize,
                            row.receiverAlias, presentText(row.receiverDeviceId), row.timestamp,
                            sendOutcomeOfCode(row.status)};
}

Result<ReceiveHistoryEntry> receiveEntryOf(const MessageEntityTbData& row) {
    const Result<ReceivedFileRecord> record = MessageEntityDao::toReceiveHistoryEntry(row);
    if (!record) return record.error();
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

const PeerTimeline* UnifyMessageProvider::timeline(const QString& peerKey) const {
    const auto found = timelines_.constFind(peerKey);
    return found == timelines_.constEnd() ? nullptr : &*found;
}

void UnifyMessageProvider::putSendEntry(const SendHistoryEntry& entry, bool notify) {
    putEntry(sendPeerKey(entry), UnifyMessage(user_, entry), notify);
}

void UnifyMessageProvider::putReceiveEntry(const ReceiveHistoryEntry& entry, bool notify) {
    putEntry(receivePeerKey(entry), UnifyMessage(ChatUser{entry.id, std::nullopt}, entry), notify);
}

void UnifyMessageProvider::putDirectMessage(const DirectMessageEntry& entry, bool notify) {
    if (entry.messageType != DirectMessageEntry::text) return;
    const QString& myDid = user_.id;
    if (entry.senderDeviceId == myDid) {
        putEntry(entry.receiverDeviceId, UnifyMessage(user_, entry), notify);
    } else if (entry.receiverDeviceId == myDid) {
        putEntry(entry.senderDeviceId, UnifyMessage(ChatUser{newUserId(), std::nullopt}, entry), notify);
    }
}

void UnifyMessageProvider::putEntry(const QString& peerKey, UnifyMessage entry, bool notify) {
    const std::optional<std::size_t> replaced = timelines_[peerKey].put(std::move(entry));
    if (!notify) return;
    emit entryPut(peerKey, replaced ? static_cast<qsizetype>(*replaced) : -1);
    emit changed();
}

Future<Status> UnifyMessageProvider::initHistory() {
    auto [future, promise] = Future<Status>::make();
    dao_.getList().then(this, [this, promise = promise](Result<std::vector<MessageEntityTbData>> rows) {
        if (!rows) {
            unifyMessageProviderLog.warning(QStringLiteral("the conversation history cannot be read"), rows.error().message);
            return promise.set(rows.error());
        }
        for (const MessageEntityTbData& row : *rows) {
            if (row.msgEntityType == QStringLiteral("fileSend")) {
                const Result<SendHistoryEntry> entry = sendEntryOf(row);
                if (entry) putSendEntry(*entry);
                else unifyMessageProviderLog.warning(QStringLiteral("a sent-file row is skipped"), entry.error().message);
            } else if (row.msgEntityType == QStringLiteral("fileReceive")) {
                const Result<ReceiveHistoryEntry> entry = receiveEntryOf(row);
                if (entry) putReceiveEntry(*entry, false);
                else unifyMessageProviderLog.warning(QStringLiteral("a received-file row is skipped"), entry.error().message);
            } else if (row.msgEntityType == QStringLiteral("txt")) {
                putDirectMessage(directEntryOf(row));
            }
        }
        for (PeerTimeline& timeline : timelines_) timeline.sortByTimestamp();
        emit allReset();
        emit changed();
        promise.set(Status());
    });
    return future;
}

Future<Status> UnifyMessageProvider::removeFromOwner(const UnifyMessage& entry, const QString& id) {
    const auto& remove = entry.directMessage()    ? owners_.removeDirectMessage
                         : entry.receiveHistory() ? owners_.removeReceiveEntry
                                                  : owners_.removeSendEntry;
    if (remove) return remove(id);
    return MessageDB::removeMessageByMsgId(dao_, id);
}

Future<Status> UnifyMessageProvider::removeMessage(const QString& id, bool deleteLocalFile) {
    auto [future, promise] = Future<Status>::make();
    removeMessageFrom(std::make_shared<QStringList>(timelines_.keys()), id, deleteLocalFile, promise, Status());
    return future;
}

// One peer after the other, each removal awaited before the next timeline is looked at.
void UnifyMessageProvider::removeMessageFrom(std::shared_ptr<QStringList> peers, QString id, bool deleteLocalFile,
                                             Promise<Status> promise, Status outcome) {
    while (!peers->isEmpty()) {
        const QString peerKey = peers->takeFirst();
        const auto found = timelines_.find(peerKey);
        if (found == timelines_.end()) continue;
        std::optional<UnifyMessage> removed = found->remove(id);
        if (!removed) continue;
        if (deleteLocalFile) deleteUnifyMessageFile(*removed);
        emit timelineReset(peerKey);
        emit changed();
        removeFromOwner(*removed, id).then(this, [=, this](Status status) {
            removeMessageFrom(peers, id, deleteLocalFile, promise, status.ok() ? outcome : status);
        });
        return;
    }
    promise.set(outcome);
}

Future<Status> UnifyMessageProvider::removeByChatDevice(const Device& peer, bool deleteLocalFile) {
    const QString peerKey = timelineKey(peer);
    const PeerTimeline removed = timelines_.take(peerKey);
    timelines_.insert(peerKey, PeerTimeline());
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(removed.size()));
    for (const UnifyMessage& entry : removed.oldestFirst()) {
        ids.append(entry.getId());
        // Files this device sent stay: they are the user's originals.
        if (deleteLocalFile && !entry.sendHistory()) deleteUnifyMessageFile(entry);
    }
    emit timelineReset(peerKey);
    emit changed();
    if (ids.isEmpty()) return ready(Status());
    return MessageDB::removeMessagesByMsgIds(dao_, ids);
}

std::optional<TimelineHead> UnifyMessageProvider::newestMessage(const QString& peerKey) const {
    const PeerTimeline* found = timeline(peerKey);
    if (!found || found->empty()) return std::nullopt;
    const UnifyMessage& newest = found->newest();
    return TimelineHead{newest.getTimestamp(), newest.msgDescription()};
}

}  // namespace qm
