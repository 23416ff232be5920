#include "core/lan/send_history_notifier.h"

#include "core/db/message_db.h"
#include "core/foundation/local_time_text.h"
#include "core/lan/wire_json.h"

#include <algorithm>

namespace qm {
namespace {
constexpr std::size_t kKeptEntries = 200;
}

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
    const QString timestamp = f.requiredText("timestamp");
    if (!f.failed()) {
        entry.timestamp = parseIsoLocal(timestamp);
        if (!entry.timestamp.isValid()) f.fail("timestamp", QStringLiteral("is not an ISO-8601 date-time"));
    }
    if (f.failed()) return f.error();
    return entry;
}

Result<std::vector<SendHistoryEntry>> readSendHistory(const QStringList& texts) {
    std::vector<SendHistoryEntry> entries;
    for (const QString& text : texts) {
        const Result<OrderedJson> json = parseJsonObject(text.toUtf8());
        if (!json) return json.error();
        Result<SendHistoryEntry> entry = SendHistoryEntry::fromJson(*json);
        if (!entry) return entry.error();
        entries.push_back(std::move(entry).value());
    }
    return entries;
}

SendHistoryNotifier::SendHistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao,
                                         PutSendEntry putSendEntry, std::vector<SendHistoryEntry> stored,
                                         QObject* parent)
    : Notifier(std::move(stored), parent),
      isSaveToHistory_(std::move(isSaveToHistory)),
      dao_(dao),
      putSendEntry_(std::move(putSendEntry)) {}

Future<Result<std::optional<SendHistoryEntry>>> SendHistoryNotifier::addEntry(const SendHistoryEntry& entry) {
    using Answer = Result<std::optional<SendHistoryEntry>>;
    auto [future, promise] = Future<Answer>::make();
    if (!isSaveToHistory_()) {
        promise.set(Answer(std::nullopt));
        return future;
    }
    const SentFileRecord record{entry.id,       entry.fileName,      fileTypeNameOf(entry.fileType),
                                entry.path,     entry.fileSize,      entry.receiverAlias,
                                entry.receiverDeviceId, entry.timestamp};
    MessageDB::saveFileSendMessage(dao_, record).then(this, [this, entry, promise = promise](Status stored) {
        if (!stored) return promise.set(Answer(stored.error()));
        update([&](std::vector<SendHistoryEntry> list) {
            list.insert(list.begin(), entry);
            if (list.size() > kKeptEntries) list.resize(kKeptEntries);
            return list;
        });
        if (putSendEntry_) putSendEntry_(entry, true);
        promise.set(Answer(std::optional<SendHistoryEntry>(entry)));
    });
    return future;
}

Future<Status> SendHistoryNotifier::removeEntry(const QString& id) {
    auto [future, promise] = Future<Status>::make();
    MessageDB::removeMessageByMsgId(dao_, id).then(this, [this, id, promise = promise](Status removed) {
        if (removed) {
            update([&](std::vector<SendHistoryEntry> list) {
                std::erase_if(list, [&](const SendHistoryEntry& entry) { return entry.id == id; });
                return list;
            });
        }
        promise.set(removed);
    });
    return future;
}

}  // namespace qm
