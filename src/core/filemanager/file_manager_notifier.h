#pragma once

#include "core/filemanager/file_manager_listing.h"
#include "core/filemanager/file_manager_store.h"
#include "core/foundation/notifier.h"
#include "core/foundation/platform.h"
#include "core/foundation/result.h"

#include <QSet>

#include <functional>
#include <memory>
#include <vector>

namespace qm {

// Every transferred file that still exists, newest first, with their total size. Each refresh
// rebuilds the list from the database and deletes the rows of files that are gone; between
// refreshes only removals change it.
class FileManagerProviderNotifier : public Notifier<FileManagerState> {
    Q_OBJECT
public:
    // The record ids of the drive downloads that are queued or running: their files may not be
    // there yet, so their records are never pruned.
    using ActiveDriveTransfers = std::function<QSet<qint64>()>;

    FileManagerProviderNotifier(std::unique_ptr<FileManagerStore> store, ActiveDriveTransfers activeDriveTransfers = {},
                                QObject* parent = nullptr);

    // Rebuilds the list. Refreshes may overlap: the list ends as the newest refresh built it,
    // never as an older one that finished later. `done` hears how this refresh ended (a newer
    // one taking over counts as success); a database failure leaves the list as it was.
    void refreshData(std::function<void(Status)> done = {});
    // Deletes the entry's record and, when asked, its file; every entry of the same path leaves
    // the list.
    void removeEntry(const FileManagerEntry& entry, bool deleteFile, std::function<void(Status)> done = {});
    // What the media gallery shows: images and videos, or images only where the gallery cannot
    // play videos (Linux).
    std::vector<FileManagerEntry> getMediaEntries(Platform platform = currentPlatform()) const;

    int64_t totalSize() const { return state().totalSize; }

private:
    void applyListing(quint64 generation, FileManagerListing listing, const std::function<void(Status)>& done);

    std::unique_ptr<FileManagerStore> store_;
    ActiveDriveTransfers activeDriveTransfers_;
    quint64 started_ = 0;  // refreshes started
    quint64 shown_ = 0;    // the newest refresh, or removal, whose list is shown
};

}  // namespace qm
