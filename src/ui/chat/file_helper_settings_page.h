#pragma once

#include "core/cloud/storage_access_config.h"
#include "ui/chat/storage_access_pages.h"

#include <QWidget>

#include <optional>

namespace qm {

class SettingTile;
class ToggleSwitch;

// The file helper's settings: which storage configuration cloud files use (leading to their
// management) and whether received cloud files download by themselves.
class FileHelperSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit FileHelperSettingsPage(StorageAccessServices services, QWidget* parent = nullptr);

    // Fetches the current storage configuration; a failure keeps what is shown.
    void fetchCurrent();
    void openStorageManager();

    SettingTile* storageEntry() const { return storage_; }
    ToggleSwitch* autoDownloadSwitch() const { return autoDownload_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showCurrent();
    void showAutoDownload();

    StorageAccessServices services_;
    std::optional<StorageAccessConfig> current_;
    bool fetchedOnce_ = false;
    SettingTile* storage_;
    ToggleSwitch* autoDownload_;
};

}  // namespace qm
