/*
 * Converts send-history entries to and from JSON and records new ones. A single field table drives
 * both directions, so writing and reading cannot drift apart. addEntry writes the database row
 * first; only when that succeeds does it extend the list in memory, call the conversation callback
 * and complete its future, in that order.
 */
#include "core/lan/send_history_notifier.h"

#include "core/db/message_db.h"

namespace qm {

namespace {

// A sent file keeps the form every version reads; only the others say how they ended.
void writeOutcome(const SendHistoryEntry& entry, const char* key, OrderedJson& object) {
    if (entry.outcome != SendOutcome::sent) object[key] = toJsonText(sendOutcomeNameOf(entry.outcome));
}

void readOutcome(JsonFields& fields, const char* key, SendHistoryEntry& entry) {
    // The counterpart of writeOutcome leaving the key out: absent means sent.
    entry.outcome = fields.optionalEnum<SendOutcome>(key, parseSendOutcomeName).value_or(SendOutcome::sent);
}

// The keys are written in this order. A new member of the entry needs a line here, or it is lost
// between writing and reading.
constexpr JsonField<SendHistoryEntry> kSendHistoryFields[] = {
    requiredKey<&SendHistoryEntry::id>("id"),
    requiredKey<&SendHistoryEntry::fileName>("fileName"),
    requiredKey<&SendHistoryEntry::fileType, parseFileTypeName>("fileType"),
    nullableKey<&SendHistoryEntry::path>("path"),
    requiredKey<&SendHistoryEntry::fileSize>("fileSize"),
    requiredKey<&SendHistoryEntry::receiverAlias>("receiverAlias"),
    nullableKey<&SendHistoryEntry::receiverDeviceId>("receiverDeviceId"),
    historyTimestampKey<SendHistoryEntry>(),
    {"outcome", writeOutcome, readOutcome},
};

}  // namespace

OrderedJson SendHistoryEntry::toJson() const { return writeRecord(*this, kSendHistoryFields); }

Result<SendHistoryEntry> SendHistoryEntry::fromJson(const OrderedJson& json) {
    return readRecord<SendHistoryEntry>(json, QStringLiteral("SendHistoryEntry"), kSendHistoryFields);
}

Result<std::vector<SendHistoryEntry>> readSendHistory(const QStringList& texts) {
    return readHistoryEntries<SendHistoryEntry>(texts);
}

SendHistoryNotifier::SendHistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao,
                                         PutSendEntry putSendEntry, std::vector<SendHistoryEntry> stored,
                                         QObject* parent)
    : HistoryNotifier(std::move(isSaveToHistory), dao, std::move(stored), parent),
      putSendEntry_(std::move(putSendEntry)) {}

Future<Result<std::optional<SendHistoryEntry>>> SendHistoryNotifier::addEntry(const SendHistoryEntry& entry) {
    using Answer = Result<std::optional<SendHistoryEntry>>;
    auto [future, promise] = Future<Answer>::make();
    if (!isSaveToHistory()) {
        // Completes at once with an empty value, which callers can tell from an error: nothing was
        // stored, yet nothing failed.
        promise.set(Answer(std::nullopt));
        return future;
    }
    // Filled by position, so the order has to follow the record's members; two neighbouring
    // strings swapped would still compile. The row holds the outcome as a code, the JSON as a
    // name.
    const SentFileRecord record{entry.id,       entry.fileName,      fileTypeNameOf(entry.fileType),
                                entry.path,     entry.fileSize,      entry.receiverAlias,
                                entry.receiverDeviceId, entry.timestamp, sendOutcomeCode(entry.outcome)};
    // The entry is captured by copy because the caller's reference may be gone when the row has
    // been written.
    saveRow(MessageDB::toCompanion(record), [this, entry, promise = promise](Status stored) {
        if (!stored) return promise.set(Answer(stored.error()));
        prepend(entry);
        if (putSendEntry_) putSendEntry_(entry, true);
        promise.set(Answer(std::optional<SendHistoryEntry>(entry)));
    });
    return future;
}

}  // namespace qm
