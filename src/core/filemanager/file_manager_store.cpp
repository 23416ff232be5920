/*
 * Reads and deletes the file manager's rows through the access objects and joins their separate
 * answers into one future per call. Reading is a chain in which each table's answer starts the
 * next read, and the first failure ends it. Deleting gone rows starts all deletes without waiting
 * between them, and a shared counter answers after the last one. Deleting a single record picks
 * the table by the type of row the entry holds.
 */
#include "core/filemanager/file_manager_store.h"

#include <memory>

namespace qm {
namespace {

// Waits for a number of deletes and reports the first failure, or success once all are done.
class DeleteCount {
public:
    // With nothing to delete, done() is never called, so the promise is answered here.
    DeleteCount(size_t count, Promise<Status> promise) : left_(count), promise_(std::move(promise)) {
        if (left_ == 0) promise_.set(Status());
    }

    template <typename T>
    void done(const Result<T>& result) {
        // A failure does not end the wait. If the second of three deletes fails, left_ still runs
        // 3, 2, 1, 0, and the third answer sets the promise with the second's error.
        if (!result.ok() && !failure_) failure_ = result.error();
        if (--left_ == 0) promise_.set(failure_ ? Status(*failure_) : Status());
    }

private:
    // Deletes that have not answered yet; the promise is set when this reaches 0.
    size_t left_;
    Promise<Status> promise_;
    std::optional<Error> failure_;
};

}  // namespace

DatabaseFileManagerStore::DatabaseFileManagerStore(AppDatabase& database, QObject* parent)
    : QObject(parent),
      messageEntityDao_(database),
      localMsgDao_(database),
      fileHelperDao_(database),
      panEntityDao_(database) {}

Future<Result<FileManagerRows>> DatabaseFileManagerStore::readAll() {
    auto [future, promise] = Future<Result<FileManagerRows>>::make();
    // Shared by the nested callbacks, which run after this function has returned; each fills its
    // own part before the next read starts.
    auto rows = std::make_shared<FileManagerRows>();
    messageEntityDao_.getList().then(this, [this, rows, promise](auto lan) {
        // Answers at once and starts no further read; the rows read so far are dropped.
        if (!lan.ok()) return promise.set(lan.error());
        rows->lanHistory = std::move(lan.value());
        localMsgDao_.getAll().then(this, [this, rows, promise](auto messages) {
            if (!messages.ok()) return promise.set(messages.error());
            rows->cloudMessages = std::move(messages.value());
            fileHelperDao_.getAll().then(this, [this, rows, promise](auto files) {
                if (!files.ok()) return promise.set(files.error());
                rows->cloudFiles = std::move(files.value());
                panEntityDao_.getAll().then(this, [rows, promise](auto drive) {
                    if (!drive.ok()) return promise.set(drive.error());
                    rows->driveTransfers = std::move(drive.value());
                    // All four parts are filled only at this point, so the rows can be moved out.
                    promise.set(std::move(*rows));
                });
            });
        });
    });
    return future;
}

Future<Status> DatabaseFileManagerStore::deleteGone(const GoneFileRows& gone) {
    auto [future, promise] = Future<Status>::make();
    // The full number is set before the first delete starts, so an early answer cannot bring the
    // count to 0 too soon. Two LAN rows and one cloud file give 3.
    auto count = std::make_shared<DeleteCount>(
        gone.lanHistoryIds.size() + gone.cloudFileIds.size() + gone.driveTransferIds.size(), promise);
    const auto done = [count](const Result<int>& result) { count->done(result); };
    for (const QString& id : gone.lanHistoryIds) messageEntityDao_.deleteById(id).then(this, done);
    for (const qint64 id : gone.cloudFileIds) fileHelperDao_.deleteById(id).then(this, done);
    for (const qint64 id : gone.driveTransferIds) panEntityDao_.deleteById(id).then(this, done);
    return future;
}

Future<Status> DatabaseFileManagerStore::deleteRecord(const FileManagerEntry& entry) {
    auto [future, promise] = Future<Status>::make();
    const auto done = [promise](const Result<int>& result) {
        promise.set(result.ok() ? Status() : Status(result.error()));
    };
    std::visit(
        [&](const auto& row) {
            using Row = std::decay_t<decltype(row)>;
            if constexpr (std::is_same_v<Row, MessageEntityTbData>) {
                // Goes by entity id, unlike deleteGone, which deletes LAN rows by message id.
                messageEntityDao_.deleteByEntityId(row.entityId).then(this, done);
            } else if constexpr (std::is_same_v<Row, LocalFileMsgTbData>) {
                fileHelperDao_.deleteById(row.id).then(this, done);
            } else {
                // Takes whatever row type the branches above do not name, at present only
                // PanLocalEntityTbData. A type added to FileManagerRow would also land here.
                panEntityDao_.deleteById(row.id).then(this, done);
            }
        },
        entry.raw);
    return future;
}

}  // namespace qm
