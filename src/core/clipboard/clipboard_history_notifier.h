#pragma once

#include "core/db/clipboard_content.h"
#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"

#include <deque>

namespace qm {

class AppDatabase;

// The clipboard texts received from paired devices, newest first, kept in clipboard_content_tb.
// Edited in place (a new text costs the same however long the history is); `changed` follows
// every edit. Application thread only.
class ClipboardHistoryNotifier : public NotifierSignals {
public:
    explicit ClipboardHistoryNotifier(AppDatabase& database, QObject* parent = nullptr);

    const std::deque<ClipboardContent>& records() const { return records_; }

    // Replaces the list with the stored one (the newest 10,000).
    Future<Status> initHistory();
    // Stores the record and puts it first, with the key the store gave it.
    Future<Status> add(ClipboardContent record);
    Future<Status> remove(const ClipboardContent& record);
    Future<Status> clear();

private:
    AppDatabase& database_;
    std::deque<ClipboardContent> records_;
};

}  // namespace qm
