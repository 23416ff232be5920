/*
 * Keeps the shown list in step with the database and the disk. A refresh reads the rows, tests the
 * files on a pool thread, returns to the application thread, deletes the gone rows and only then
 * publishes the list. A removal deletes the record, then the file if asked, and filters the
 * current list without reading again. The two counters decide which overlapping result may still
 * be shown.
 */
#include "core/filemanager/file_manager_notifier.h"

#include "core/foundation/logger.h"
#include "core/foundation/thread_bridge.h"

#include <QFile>
#include <QPointer>
#include <QThreadPool>

namespace qm {
namespace {

const Logger fileManagerNotifierLog(QStringLiteral("FileManagerProvider"));

void report(const std::function<void(Status)>& done, Status status) {
    if (done) done(std::move(status));
}

}  // namespace

FileManagerProviderNotifier::FileManagerProviderNotifier(std::unique_ptr<FileManagerStore> store,
                                                         ActiveDriveTransfers activeDriveTransfers, QObject* parent)
    : Notifier<FileManagerState>({}, parent),
      store_(std::move(store)),
      activeDriveTransfers_(std::move(activeDriveTransfers)) {}

void FileManagerProviderNotifier::refreshData(std::function<void(Status)> done) {
    // Numbers this refresh by its start. If refreshes 1 and 2 overlap and 2 finishes first, shown_
    // becomes 2, and the late 1 fails the test `generation > shown_` in applyListing.
    const quint64 generation = ++started_;
    store_->readAll().then(this, [this, generation, done = std::move(done)](Result<FileManagerRows> rows) {
        if (!rows.ok()) {
            fileManagerNotifierLog.warning(QStringLiteral("refresh failed: ") + rows.error().message);
            return report(done, rows.error());
        }
        // Asked before the work moves to the pool, so the callback does not run on a worker
        // thread.
        const QSet<qint64> active = activeDriveTransfers_ ? activeDriveTransfers_() : QSet<qint64>();
        // Testing thousands of files on the disk stays off the application thread.
        const QPointer<FileManagerProviderNotifier> self(this);
        // The worker uses only its own copies and no member of this object. `self` is tested after
        // the return to the application thread; if the notifier is gone by then, the listing is
        // dropped and `done` is not called.
        QThreadPool::globalInstance()->start([self, generation, done, active, rows = std::move(rows).value()] {
            FileManagerListing listing = buildFileManagerListing(rows, active);
            postToApp([self, generation, done, listing = std::move(listing)]() mutable {
                if (self) self->applyListing(generation, std::move(listing), done);
            });
        });
    });
}

void FileManagerProviderNotifier::applyListing(quint64 generation, FileManagerListing listing,
                                               const std::function<void(Status)>& done) {
    const GoneFileRows gone = std::move(listing.gone);
    // Runs once, either directly when no row is gone or after the deletes have answered. A failed
    // delete leaves both the list and shown_ unchanged.
    auto finish = [this, generation, done, state = std::move(listing.state)](Status deleted) mutable {
        if (!deleted.ok()) {
            fileManagerNotifierLog.warning(QStringLiteral("refresh failed: ") + deleted.error().message);
            return report(done, std::move(deleted));
        }
        // An overtaken refresh skips the update but still reports success below.
        if (generation > shown_) {
            shown_ = generation;
            setState(std::move(state));
        }
        report(done, {});
    };
    if (gone.empty()) return finish({});
    store_->deleteGone(gone).then(this, std::move(finish));
}

void FileManagerProviderNotifier::removeEntry(const FileManagerEntry& entry, bool deleteFile,
                                              std::function<void(Status)> done) {
    store_->deleteRecord(entry).then(this, [this, entry, deleteFile, done = std::move(done)](Status deleted) {
        if (!deleted.ok()) {
            fileManagerNotifierLog.warning(QStringLiteral("remove failed: ") + deleted.error().message);
            return report(done, std::move(deleted));
        }
        // The file goes after the record, so a failed record delete leaves the file untouched. A
        // file that cannot be removed is only logged, and the removal still counts as success.
        if (deleteFile && entry.isEntryExist()) {
            QFile file(entry.path);
            if (!file.remove()) fileManagerNotifierLog.warning(QStringLiteral("delete file error : ") + file.errorString());
        }
        // A refresh that read the tables before this removal would bring the entry back.
        shown_ = started_;
        // With five refreshes started, shown_ is now 5: any of them still running can no longer
        // replace the list, while refresh 6 can.
        update([&entry](FileManagerState state) {
            // Every entry that leaves takes its size with it, so that the total stays their sum.
            std::erase_if(state.entries, [&](const FileManagerEntry& e) {
                if (e.path != entry.path) return false;
                state.totalSize -= e.size;
                return true;
            });
            return state;
        });
        report(done, {});
    });
}

std::vector<FileManagerEntry> FileManagerProviderNotifier::getMediaEntries(Platform platform) const {
    const bool withVideos =
        checkPlatform({Platform::Android, Platform::Windows, Platform::MacOs, Platform::Ios}, platform);
    std::vector<FileManagerEntry> media;
    // Keeps the order of the list, so the media are newest first too.
    for (const FileManagerEntry& entry : state().entries) {
        if (entry.fileType == FileType::image || (withVideos && entry.fileType == FileType::video)) {
            media.push_back(entry);
        }
    }
    return media;
}

}  // namespace qm
