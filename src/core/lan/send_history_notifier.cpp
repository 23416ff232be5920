#include "core/lan/send_history_notifier.h"

#include "core/db/message_db.h"

namespace qm {
namespace {
constexpr std::size_t kKeptEntries = 200;
}

SendHistoryNotifier::SendHistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao,
                                         PutSendEntry putSendEntry, QObject* parent)
    : Notifier({}, parent),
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

}  // namespace qm
