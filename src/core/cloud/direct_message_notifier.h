#pragma once

#include "core/db/message_entity_dao.h"
#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/direct_message_entry.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace qm {

class UnifyMessageProvider;

// The recent direct messages with their delivery status, newest first, at most 200. Every
// message is also a row of the LAN history table and, when it is a text to or from this
// device, an entry of its conversation. Application thread only.
class DirectMessageNotifier : public Notifier<std::vector<DirectMessageEntry>> {
public:
    static constexpr std::size_t kKeptEntries = 200;

    // Starts with `stored`, the list older versions kept in the settings store.
    DirectMessageNotifier(MessageEntityDao dao, UnifyMessageProvider& timelines,
                          std::vector<DirectMessageEntry> stored = {}, QObject* parent = nullptr);

    // Stores the message, then shows it first in the list and in its conversation; a failed
    // write reaches the caller and changes nothing.
    Future<Status> addEntry(const DirectMessageEntry& entry);
    // Gives the listed message of that id the status and stores it; a message no longer listed
    // keeps its stored status.
    Future<Status> updateEntryState(const DirectMessageEntry& entry, int status);
    // Deletes the row of that id, then the listed messages of that id.
    Future<Status> removeEntry(const QString& id);

private:
    MessageEntityDao dao_;
    UnifyMessageProvider& timelines_;
};

}  // namespace qm
