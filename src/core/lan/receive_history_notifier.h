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
};

// Where a history entry also shows: the conversation of its peer.
class ConversationTimelines {
public:
    virtual ~ConversationTimelines() = default;
    virtual void putReceiveEntry(const ReceiveHistoryEntry& entry, bool publish) = 0;
};

// The receive history: the newest 200 entries in memory, every entry as a row of the LAN history
// table and an item of the sender's conversation. Application thread only.
class ReceiveHistoryNotifier : public Notifier<std::vector<ReceiveHistoryEntry>> {
public:
    ReceiveHistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao,
                           ConversationTimelines* timelines = nullptr, QObject* parent = nullptr);

    // Records the entry unless saving to history is off; the list and the timeline change only
    // after the row is written.
    Future<Status> addEntry(const ReceiveHistoryEntry& entry);

private:
    std::function<bool()> isSaveToHistory_;
    MessageEntityDao dao_;
    ConversationTimelines* timelines_;
};

}  // namespace qm
