/*
 * Keeps the in-memory list of direct messages in step with the database and the conversation
 * timelines. Adding and removing wait for the database to report success before they touch the
 * list, so a failed write leaves it as it was. A status change runs the other way round: timeline
 * and list change first, and the result of the write goes to the caller.
 */
#include "core/cloud/direct_message_notifier.h"

#include "core/cloud/unify_message_provider.h"
#include "core/db/message_db.h"

#include <algorithm>

namespace qm {
namespace {

DirectMessageRecord recordOf(const DirectMessageEntry& entry) {
    return DirectMessageRecord{entry.id,          entry.messageType,    entry.data,   entry.senderAlias,
                               entry.senderDeviceId, entry.receiverAlias, entry.receiverDeviceId,
                               entry.status,      entry.timestamp,      entry.base64Encoded};
}

}  // namespace

DirectMessageNotifier::DirectMessageNotifier(MessageEntityDao dao, UnifyMessageProvider& timelines,
                                             std::vector<DirectMessageEntry> stored, QObject* parent)
    : Notifier(std::move(stored), parent), dao_(dao), timelines_(timelines) {}

Future<Status> DirectMessageNotifier::addEntry(const DirectMessageEntry& entry) {
    auto [future, promise] = Future<Status>::make();
    MessageDB::saveTxtMessage(dao_, recordOf(entry)).then(this, [this, entry, promise = promise](Status stored) {
        if (stored) {
            update([&](const std::vector<DirectMessageEntry>& list) {
                // Leaves room for the new entry: with 200 listed, 199 are kept and the oldest
                // falls out; with 5 listed, all 5 stay.
                const std::size_t kept = std::min(list.size(), kKeptEntries - 1);
                std::vector<DirectMessageEntry> next;
                next.reserve(kept + 1);
                next.push_back(entry);
                next.insert(next.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(kept));
                return next;
            });
            timelines_.putDirectMessage(entry, true);
        }
        // Set last, so a caller that continues on success finds the list already updated.
        promise.set(stored);
    });
    return future;
}

Future<Status> DirectMessageNotifier::updateEntryState(const DirectMessageEntry& entry, int status) {
    const auto listed = std::find_if(state().begin(), state().end(),
                                     [&](const DirectMessageEntry& e) { return e.id == entry.id; });
    if (listed == state().end()) return ready(Status());
    // Copies the listed message, not the argument: the caller supplies just the id and the new
    // status. The copy is taken before `update` replaces the list that the iterator points into.
    DirectMessageEntry changed = *listed;
    changed.status = status;
    timelines_.putDirectMessage(changed, true);
    update([&](std::vector<DirectMessageEntry> list) {
        for (DirectMessageEntry& e : list) {
            if (e.id == changed.id) e = changed;
        }
        return list;
    });
    return MessageDB::saveTxtMessage(dao_, recordOf(changed));
}

Future<Status> DirectMessageNotifier::removeEntry(const QString& id) {
    auto [future, promise] = Future<Status>::make();
    MessageDB::removeMessageByMsgId(dao_, id).then(this, [this, id, promise = promise](Status removed) {
        if (removed) {
            update([&](std::vector<DirectMessageEntry> list) {
                // Duplicates of the id go together; an id that is not listed leaves the list's
                // content as it was.
                std::erase_if(list, [&](const DirectMessageEntry& e) { return e.id == id; });
                return list;
            });
        }
        promise.set(removed);
    });
    return future;
}

}  // namespace qm
