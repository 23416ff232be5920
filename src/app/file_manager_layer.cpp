/*
 * Makes the file manager's notifier on first use over the start values' database and keeps it for
 * the layer's life. Its callback reports the drive downloads still active, without making the
 * drive list just to ask.
 */
#include "app/file_manager_layer.h"

#include "app/drive_layer.h"
#include "app/start_values.h"
#include "core/drive/pan_state_notifier.h"
#include "core/filemanager/file_manager_notifier.h"

namespace qm {

FileManagerLayer::FileManagerLayer(StartValues& start, DriveLayer& drives) : start_(start), drives_(drives) {}

// Defaulted here because unique_ptr needs the complete notifier type to delete it, and the header
// only forward-declares it.
FileManagerLayer::~FileManagerLayer() = default;

FileManagerProviderNotifier& FileManagerLayer::fileManager() {
    if (!fileManager_) {
        // Drive downloads still on their way keep their records; no drive list, no downloads.
        fileManager_ = std::make_unique<FileManagerProviderNotifier>(
            std::make_unique<DatabaseFileManagerStore>(start_.database()), [this] {
                const PanStateNotifier* drives = drives_.panStateIfMade();
                return drives ? drives->activeDownloadIds() : QSet<qint64>();
            });
    }
    return *fileManager_;
}

}  // namespace qm
