/*
 * Stores received files as history rows and converts entries to and from JSON. One field table
 * drives both directions of the conversion. A new entry goes to the database first, and the answer
 * to that write decides whether the in-memory list and then the conversation timeline take it in.
 */
#include "core/lan/receive_history_notifier.h"

#include "core/db/message_db.h"

namespace qm {

namespace {

// Written and read through the same table, so a key changed here changes for both, and texts
// stored under the old key would no longer match it.
constexpr JsonField<ReceiveHistoryEntry> kReceiveHistoryFields[] = {
    requiredKey<&ReceiveHistoryEntry::id>("id"),
    requiredKey<&ReceiveHistoryEntry::fileName>("fileName"),
    requiredKey<&ReceiveHistoryEntry::fileType, parseFileTypeName>("fileType"),
    nullableKey<&ReceiveHistoryEntry::mediaId>("mediaId"),
    nullableKey<&ReceiveHistoryEntry::path>("path"),
    requiredKey<&ReceiveHistoryEntry::savedToGallery>("savedToGallery"),
    requiredKey<&ReceiveHistoryEntry::fileSize>("fileSize"),
    requiredKey<&ReceiveHistoryEntry::senderAlias>("senderAlias"),
    nullableKey<&ReceiveHistoryEntry::senderDeviceId>("senderDeviceId"),
    historyTimestampKey<ReceiveHistoryEntry>(),
};

}  // namespace

OrderedJson ReceiveHistoryEntry::toJson() const { return writeRecord(*this, kReceiveHistoryFields); }

Result<ReceiveHistoryEntry> ReceiveHistoryEntry::fromJson(const OrderedJson& json) {
    return readRecord<ReceiveHistoryEntry>(json, QStringLiteral("ReceiveHistoryEntry"), kReceiveHistoryFields);
}

Result<std::vector<ReceiveHistoryEntry>> readReceiveHistory(const QStringList& texts) {
    return readHistoryEntries<ReceiveHistoryEntry>(texts);
}

ReceiveHistoryNotifier::ReceiveHistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao,
                                               ConversationTimelines* timelines,
                                               std::vector<ReceiveHistoryEntry> stored, QObject* parent)
    : HistoryNotifier(std::move(isSaveToHistory), dao, std::move(stored), parent), timelines_(timelines) {}

void ReceiveHistoryNotifier::addEntry(const ReceiveHistoryEntry& entry, std::function<void(Status)> done) {
    // `done` still runs when nothing is stored, with a default Status, so a caller counting its
    // outstanding rows is not left waiting.
    if (!isSaveToHistory()) return done(Status());
    // Filled by position: the values must stay in the order in which ReceivedFileRecord declares
    // its members.
    const ReceivedFileRecord record{entry.id,          entry.fileName, fileTypeNameOf(entry.fileType), entry.mediaId,
                                    entry.path,        entry.savedToGallery, entry.fileSize, entry.senderAlias,
                                    entry.senderDeviceId, entry.timestamp};
    saveRow(MessageDB::toCompanion(record), [this, entry, done = std::move(done)](Status status) {
        if (status.ok()) {
            prepend(entry);
            if (timelines_) timelines_->putReceiveEntry(entry, true);
        }
        // Runs last and on failure too: after a successful write the caller finds the entry
        // already in the list and timeline.
        done(status);
    });
}

}  // namespace qm
