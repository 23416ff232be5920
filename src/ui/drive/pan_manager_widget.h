#pragma once

#include "core/db/pan_local_entity.h"
#include "core/drive/pan_selector_data.h"
#include "core/drive/webdav_client.h"
#include "ui/drive/drive_screen_services.h"

#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace qm {

// Whether the file at `path` is one the drive list opens itself rather than showing its folder.
bool supportOpenFile(const QString& path);

// The listing of the folder a drive shows: folders first (by name), then files (newest first,
// undated ones last by name), each with its actions. It reads the browsing state only; the first
// read of the folder starts after its first frame.
class PanManagerWidget : public QWidget {
    Q_OBJECT
public:
    PanManagerWidget(DriveScreenServices services, WebDavClient client, QWidget* parent = nullptr);

    static std::vector<WebDavEntry> sortFiles(std::vector<WebDavEntry> files);

    // The drive's browsing state, or the root with nothing listed.
    PanSelectorData getSelectorData() const;
    // The transfer record of a listed entry whose local file exists.
    std::optional<PanLocalEntity> localCopyOf(const WebDavEntry& entry) const;

    void listFiles(const QString& path);
    void addToPending(const WebDavEntry& entry);
    void download(const WebDavEntry& entry);

private:
    void rebuild();
    QWidget* folderRow(const WebDavEntry& entry);
    // `local`: the entry's transfer record while its local file exists.
    QWidget* fileRow(const WebDavEntry& entry, const std::optional<PanLocalEntity>& local);

    DriveScreenServices services_;
    WebDavClient client_;
    QVBoxLayout* rows_;
};

}  // namespace qm
