#pragma once

#include "core/db/message_entity_dao.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/foundation/file_type.h"
#include "core/lan/history_notifier.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// One file received over the LAN.
struct ReceiveHistoryEntry {
    QString id;
    QString fileName;
    FileType fileType = FileType::other;
    std::optional<QString> mediaId;
    std::optional<QString> path;
    bool savedToGallery = false;
    qint64 fileSize = 0;
    QString senderAlias;
    std::optional<QString> senderDeviceId;
    QDateTime timestamp;

    bool operator==(const ReceiveHistoryEntry&) const = default;

    // Every key in field order, absent values as null; "timestamp" as local ISO-8601 text.
    OrderedJson toJson() const;
    static Result<ReceiveHistoryEntry> fromJson(const OrderedJson& json);
};

// A stored list of entries, each text the JSON of one; the first text that does not read fails
// the whole list.
Result<std::vector<ReceiveHistoryEntry>> readReceiveHistory(const QStringList& texts);

// Where a history entry also shows: the conversation of its peer.
class ConversationTimelines {
public:
    virtual ~ConversationTimelines() = default;
    virtual void putReceiveEntry(const ReceiveHistoryEntry& entry, bool publish) = 0;
};

// The receive history: the newest 200 entries in memory, every entry as a row of the LAN history
// table and an item of the sender's conversation. Application thread only.
class ReceiveHistoryNotifier : public HistoryNotifier<ReceiveHistoryEntry> {
public:
    // Starts with `stored`, the list kept by older versions, in stored order.
    ReceiveHistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao,
                           ConversationTimelines* timelines = nullptr, std::vector<ReceiveHistoryEntry> stored = {},
                           QObject* parent = nullptr);

    // Records the entry unless saving to history is off; the list and the timeline change only
    // after the row is written, and a failed write reaches `done`. `done` runs on this thread,
    // at once when saving is off, else straight from the answer of the row's batch.
    void addEntry(const ReceiveHistoryEntry& entry, std::function<void(Status)> done);

private:
    ConversationTimelines* timelines_;
};

}  // namespace qm
