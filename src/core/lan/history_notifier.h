#pragma once

#include "core/db/history_row_writer.h"
#include "core/db/message_db.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/future.h"
#include "core/foundation/json_record.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace qm {

// The time of a stored history entry: local ISO-8601 text; anything else is a failure recorded
// in `fields`.
OrderedJson historyTimestampJson(const QDateTime& timestamp);
QDateTime readHistoryTimestamp(JsonFields& fields, const char* key);

// The "timestamp" key of an entry's table.
template <typename Entry>
constexpr JsonField<Entry> historyTimestampKey() {
    return {"timestamp",
            [](const Entry& entry, const char* key, OrderedJson& object) {
                object[key] = historyTimestampJson(entry.timestamp);
            },
            [](JsonFields& fields, const char* key, Entry& entry) {
                entry.timestamp = readHistoryTimestamp(fields, key);
            }};
}

// A stored list of history entries, each text the JSON of one, in stored order; the first text
// that does not read fails the whole list.
template <typename Entry>
Result<std::vector<Entry>> readHistoryEntries(const QStringList& texts) {
    std::vector<Entry> entries;
    for (const QString& text : texts) {
        const Result<OrderedJson> json = parseJsonObject(text.toUtf8());
        if (!json) return json.error();
        Result<Entry> entry = Entry::fromJson(*json);
        if (!entry) return entry.error();
        entries.push_back(std::move(entry).value());
    }
    return entries;
}

// What the send and the receive history share: the newest entries in memory, newest first, each
// also a row of the LAN history table, and the removal of an entry. A deque: each new entry goes
// in front and the oldest drops off the back without moving the others. Application thread only.
template <typename Entry>
class HistoryNotifier : public Notifier<std::deque<Entry>> {
public:
    static constexpr std::size_t kKeptEntries = 200;

    // Drops every entry with the id from the list once its row is deleted; a failed delete
    // leaves the list as it was. The conversation item is removed by the caller.
    Future<Status> removeEntry(const QString& id) {
        auto [future, promise] = Future<Status>::make();
        MessageDB::removeMessageByMsgId(dao_, id).then(this, [this, id, promise = promise](Status removed) {
            if (removed) {
                this->edit([&](std::deque<Entry>& list) {
                    return std::erase_if(list, [&](const Entry& entry) { return entry.id == id; }) > 0;
                });
            }
            promise.set(removed);
        });
        return future;
    }

    // How long a new row waits for company before it is written (see `HistoryRowWriter`).
    void setRowGathering(std::chrono::milliseconds gathering) { rows_.setGathering(gathering); }

protected:
    HistoryNotifier(std::function<bool()> isSaveToHistory, MessageEntityDao dao, std::vector<Entry> stored,
                    QObject* parent)
        : Notifier<std::deque<Entry>>(std::deque<Entry>(std::make_move_iterator(stored.begin()),
                                                        std::make_move_iterator(stored.end())),
                                      parent),
          isSaveToHistory_(std::move(isSaveToHistory)),
          dao_(dao),
          rows_(dao, this) {}

    bool isSaveToHistory() const { return isSaveToHistory_(); }
    // Saves the entry's row, replacing any row with its id, in the batch being gathered; `done`
    // runs straight from the batch's answer.
    void saveRow(MessageEntityTbCompanion row, HistoryRowWriter::Done done) { rows_.save(std::move(row), std::move(done)); }

    // Puts `entry` first, keeping the newest entries only. In place: a copy of the list per
    // received or sent file would cost more than the file's own bookkeeping.
    void prepend(const Entry& entry) {
        this->edit([&](std::deque<Entry>& list) {
            while (list.size() >= kKeptEntries) list.pop_back();
            list.push_front(entry);
            return true;
        });
    }

private:
    std::function<bool()> isSaveToHistory_;
    MessageEntityDao dao_;
    HistoryRowWriter rows_;
};

}  // namespace qm
