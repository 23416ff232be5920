#include "core/lan/receive_history_notifier.h"

#include "core/db/message_db.h"

namespace qm {
namespace {
constexpr std::size_t kKeptEntries = 200;
}

ReceiveHistoryNotifier::ReceiveHistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao,
                                               ConversationTimelines* timelines, QObject* parent)
    : Notifier({}, parent), isSaveToHistory_(std::move(isSaveToHistory)), dao_(dao), timelines_(timelines) {}

Future<Status> ReceiveHistoryNotifier::addEntry(const ReceiveHistoryEntry& entry) {
    auto [future, promise] = Future<Status>::make();
    if (!isSaveToHistory_()) {
        promise.set(Status());
        return future;
    }
    const ReceivedFileRecord record{entry.id,          entry.fileName, fileTypeNameOf(entry.fileType), entry.mediaId,
                                    entry.path,        entry.savedToGallery, entry.fileSize, entry.senderAlias,
                                    entry.senderDeviceId, entry.timestamp};
    MessageDB::saveFileReceiveMessage(dao_, record).then(this, [this, entry, promise](Status status) {
        if (status.ok()) {
            update([&](std::vector<ReceiveHistoryEntry> list) {
                list.insert(list.begin(), entry);
                if (list.size() > kKeptEntries) list.resize(kKeptEntries);
                return list;
            });
            if (timelines_) timelines_->putReceiveEntry(entry, true);
        }
        promise.set(status);
    });
    return future;
}

}  // namespace qm
