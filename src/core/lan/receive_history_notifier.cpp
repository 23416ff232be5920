#include "core/lan/receive_history_notifier.h"

#include "core/db/message_db.h"
#include "core/foundation/local_time_text.h"
#include "core/lan/wire_json.h"

namespace qm {

OrderedJson ReceiveHistoryEntry::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["id"] = toJsonText(id);
    json["fileName"] = toJsonText(fileName);
    json["fileType"] = toJsonText(fileTypeNameOf(fileType));
    json["mediaId"] = wire::optional(mediaId);
    json["path"] = wire::optional(path);
    json["savedToGallery"] = savedToGallery;
    json["fileSize"] = fileSize;
    json["senderAlias"] = toJsonText(senderAlias);
    json["senderDeviceId"] = wire::optional(senderDeviceId);
    json["timestamp"] = toJsonText(isoLocalText(timestamp));
    return json;
}

Result<ReceiveHistoryEntry> ReceiveHistoryEntry::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("ReceiveHistoryEntry"));
    ReceiveHistoryEntry entry;
    entry.id = f.requiredText("id");
    entry.fileName = f.requiredText("fileName");
    entry.fileType = f.requiredEnum("fileType", parseFileTypeName, FileType::other);
    entry.mediaId = f.optionalText("mediaId");
    entry.path = f.optionalText("path");
    entry.savedToGallery = f.requiredBool("savedToGallery");
    entry.fileSize = f.requiredInt("fileSize");
    entry.senderAlias = f.requiredText("senderAlias");
    entry.senderDeviceId = f.optionalText("senderDeviceId");
    entry.timestamp = readHistoryTimestamp(f);
    if (f.failed()) return f.error();
    return entry;
}

Result<std::vector<ReceiveHistoryEntry>> readReceiveHistory(const QStringList& texts) {
    return readHistoryEntries<ReceiveHistoryEntry>(texts);
}

ReceiveHistoryNotifier::ReceiveHistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao,
                                               ConversationTimelines* timelines,
                                               std::vector<ReceiveHistoryEntry> stored, QObject* parent)
    : HistoryNotifier(std::move(isSaveToHistory), dao, std::move(stored), parent), timelines_(timelines) {}

void ReceiveHistoryNotifier::addEntry(const ReceiveHistoryEntry& entry, std::function<void(Status)> done) {
    if (!isSaveToHistory()) return done(Status());
    const ReceivedFileRecord record{entry.id,          entry.fileName, fileTypeNameOf(entry.fileType), entry.mediaId,
                                    entry.path,        entry.savedToGallery, entry.fileSize, entry.senderAlias,
                                    entry.senderDeviceId, entry.timestamp};
    saveRow(MessageDB::toCompanion(record), [this, entry, done = std::move(done)](Status status) {
        if (status.ok()) {
            prepend(entry);
            if (timelines_) timelines_->putReceiveEntry(entry, true);
        }
        done(status);
    });
}

}  // namespace qm
