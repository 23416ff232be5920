#include "core/lan/send_history_notifier.h"

#include "core/db/message_db.h"
#include "core/foundation/local_time_text.h"
#include "core/lan/wire_json.h"

namespace qm {

OrderedJson SendHistoryEntry::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["id"] = toJsonText(id);
    json["fileName"] = toJsonText(fileName);
    json["fileType"] = toJsonText(fileTypeNameOf(fileType));
    json["path"] = wire::optional(path);
    json["fileSize"] = fileSize;
    json["receiverAlias"] = toJsonText(receiverAlias);
    json["receiverDeviceId"] = wire::optional(receiverDeviceId);
    json["timestamp"] = toJsonText(isoLocalText(timestamp));
    // A sent file keeps the form every version reads; only the others say how they ended.
    if (outcome != SendOutcome::sent) json["outcome"] = toJsonText(sendOutcomeNameOf(outcome));
    return json;
}

Result<SendHistoryEntry> SendHistoryEntry::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("SendHistoryEntry"));
    SendHistoryEntry entry;
    entry.id = f.requiredText("id");
    entry.fileName = f.requiredText("fileName");
    entry.fileType = f.requiredEnum("fileType", parseFileTypeName, FileType::other);
    entry.path = f.optionalText("path");
    entry.fileSize = f.requiredInt("fileSize");
    entry.receiverAlias = f.requiredText("receiverAlias");
    entry.receiverDeviceId = f.optionalText("receiverDeviceId");
    entry.timestamp = readHistoryTimestamp(f);
    entry.outcome = f.optionalEnum<SendOutcome>("outcome", parseSendOutcomeName).value_or(SendOutcome::sent);
    if (f.failed()) return f.error();
    return entry;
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
        promise.set(Answer(std::nullopt));
        return future;
    }
    const SentFileRecord record{entry.id,       entry.fileName,      fileTypeNameOf(entry.fileType),
                                entry.path,     entry.fileSize,      entry.receiverAlias,
                                entry.receiverDeviceId, entry.timestamp, sendOutcomeCode(entry.outcome)};
    saveRow(MessageDB::toCompanion(record), [this, entry, promise = promise](Status stored) {
        if (!stored) return promise.set(Answer(stored.error()));
        prepend(entry);
        if (putSendEntry_) putSendEntry_(entry, true);
        promise.set(Answer(std::optional<SendHistoryEntry>(entry)));
    });
    return future;
}

}  // namespace qm
