#pragma once

#include "core/db/message_entity_dao.h"
#include "core/foundation/future.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/foundation/file_type.h"
#include "core/lan/history_notifier.h"
#include "core/lan/send_outcome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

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
    SendOutcome outcome = SendOutcome::sent;

    bool operator==(const SendHistoryEntry&) const = default;

    // Every key in field order, absent values as null; "timestamp" as local ISO-8601 text; then
    // "outcome" for a file that was not sent. An entry without "outcome" reads as sent.
    OrderedJson toJson() const;
    static Result<SendHistoryEntry> fromJson(const OrderedJson& json);
};

// A stored list of entries, each text the JSON of one; the first text that does not read fails
// the whole list.
Result<std::vector<SendHistoryEntry>> readSendHistory(const QStringList& texts);

// The send history: the newest 200 entries in memory, every entry as a row of the LAN history
// table and an item of the receiver's conversation. Application thread only.
class SendHistoryNotifier : public HistoryNotifier<SendHistoryEntry> {
public:
    using PutSendEntry = std::function<void(const SendHistoryEntry& entry, bool publish)>;

    // Starts with `stored`, the list kept by older versions, in stored order.
    SendHistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao, PutSendEntry putSendEntry = {},
                        std::vector<SendHistoryEntry> stored = {}, QObject* parent = nullptr);

    // The stored entry, or none when saving to history is off; the list and the timeline change
    // only after the row is written, and a failed write reaches the caller.
    Future<Result<std::optional<SendHistoryEntry>>> addEntry(const SendHistoryEntry& entry);

private:
    PutSendEntry putSendEntry_;
};

}  // namespace qm
