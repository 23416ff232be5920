/*
 * Keeps the in-memory list of received clipboard texts in step with its database table. Each
 * operation asks ClipboardDao first; when the store answers without an error, the callback edits
 * records_, emits changed and then fulfils the returned future. A store error goes into the future
 * and leaves the list and its listeners untouched, so a caller that sees success finds the list
 * already edited.
 */
#include "core/clipboard/clipboard_history_notifier.h"

#include "core/db/clipboard_dao.h"
#include "core/foundation/app_thread.h"
#include "core/foundation/logger.h"

#include <algorithm>

namespace qm {
namespace {

const Logger clipboardHistoryNotifierLog(QStringLiteral("clipboardHistoryProvider"));

}  // namespace

ClipboardHistoryNotifier::ClipboardHistoryNotifier(AppDatabase& database, QObject* parent)
    : NotifierSignals(parent), database_(database) {}

Future<Status> ClipboardHistoryNotifier::initHistory() {
    QM_ASSERT_APP_THREAD();
    auto [future, promise] = Future<Status>::make();
    ClipboardDao(database_).getList().then(this, [this, promise](const Result<std::vector<ClipboardContentTbData>>& rows) {
        if (!rows) return promise.set(rows.error());
        // Built aside and moved in whole, so a listener never sees a half-filled list. The old
        // list is replaced, not merged.
        std::deque<ClipboardContent> loaded;
        for (const ClipboardContentTbData& row : *rows) loaded.push_back(ClipboardContent::fromRow(row));
        records_ = std::move(loaded);
        emit changed();
        promise.set({});
    });
    return future;
}

Future<Status> ClipboardHistoryNotifier::add(ClipboardContent record) {
    QM_ASSERT_APP_THREAD();
    auto [future, promise] = Future<Status>::make();
    ClipboardDao(database_).addRecord(record.toCompanion()).then(this, [this, promise, record](const Result<qint64>& id) mutable {
        if (!id) return promise.set(id.error());
        clipboardHistoryNotifierLog.info(QStringLiteral("剪贴板数据保存成功"));
        // The key exists only once the insert has answered. It goes into the captured copy before
        // that joins the list, because remove finds entries by id.
        record.id = *id;
        records_.push_front(std::move(record));
        emit changed();
        promise.set({});
    });
    return future;
}

Future<Status> ClipboardHistoryNotifier::remove(const ClipboardContent& record) {
    QM_ASSERT_APP_THREAD();
    auto [future, promise] = Future<Status>::make();
    // Captures the id alone: `record` is a reference, possibly into records_, and may be gone when
    // the store answers.
    ClipboardDao(database_).deleteById(record.id).then(this, [this, promise, id = record.id](const Result<int>& deleted) {
        if (!deleted) return promise.set(deleted.error());
        clipboardHistoryNotifierLog.info(QStringLiteral("剪贴板数据删除成功"));
        // Only success is tested, not the number that came with it.
        std::erase_if(records_, [id](const ClipboardContent& r) { return r.id == id; });
        emit changed();
        promise.set({});
    });
    return future;
}

Future<Status> ClipboardHistoryNotifier::clear() {
    QM_ASSERT_APP_THREAD();
    auto [future, promise] = Future<Status>::make();
    ClipboardDao(database_).clear().then(this, [this, promise](const Result<int>& cleared) {
        if (!cleared) return promise.set(cleared.error());
        clipboardHistoryNotifierLog.info(QStringLiteral("剪贴板数据清除成功"));
        records_.clear();
        emit changed();
        promise.set({});
    });
    return future;
}

}  // namespace qm
