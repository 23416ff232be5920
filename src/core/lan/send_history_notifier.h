#pragma once

#include "core/db/message_entity_dao.h"
#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/lan/file_type.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// One file a send session tried to upload.
struct SendHistoryEntry {
    QString id;  // the file id of the offer
    QString fileName;
    FileType fileType = FileType::other;
    std::optional<QString> path;  // none for a file sent from memory
    qint64 fileSize = 0;
    QString receiverAlias;
    std::optional<QString> receiverDeviceId;
    QDateTime timestamp;

    bool operator==(const SendHistoryEntry&) const = default;
};

// The send history: the newest 200 entries in memory, every entry as a row of the LAN history
// table and an item of the receiver's conversation. Application thread only.
class SendHistoryNotifier : public Notifier<std::vector<SendHistoryEntry>> {
public:
    using PutSendEntry = std::function<void(const SendHistoryEntry& entry, bool publish)>;

    SendHistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao, PutSendEntry putSendEntry = {},
                        QObject* parent = nullptr);

    // The stored entry, or none when saving to history is off; the list and the timeline change
    // only after the row is written, and a failed write reaches the caller.
    Future<Result<std::optional<SendHistoryEntry>>> addEntry(const SendHistoryEntry& entry);

private:
    std::function<bool()> isSaveToHistory_;
    MessageEntityDao dao_;
    PutSendEntry putSendEntry_;
};

}  // namespace qm
