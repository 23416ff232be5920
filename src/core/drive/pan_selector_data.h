#pragma once

#include "core/db/pan_local_entity.h"
#include "core/drive/webdav_entry.h"

#include <QString>

#include <vector>

namespace qm {

// One step of the breadcrumb.
struct PanFolderInfo {
    QString name;
    QString path;

    bool operator==(const PanFolderInfo&) const = default;
};

// The folder a drive shows: its listing and, for the listed files, their transfer records here.
struct PanSelectorData {
    QString clientId;  // the drive's uuid
    QString path;  // exactly as it was asked for; it may lack the trailing "/"
    std::vector<WebDavEntry> files;
    std::vector<PanLocalEntity> records;  // in listing order, the first record of each listed path that has one

    // The folder with one trailing "/"; "/" for an empty path.
    QString getSelectPath() const;
    // "/a/b/" gives "/a/"; the root is its own parent.
    QString getParentPath() const;
    QString getNewPath(const QString& name) const;
    // The last segment, "/" for the root.
    QString getFolderName() const;
    // The root (named in the window's language) and one step per segment of the path.
    std::vector<PanFolderInfo> generateFolders() const;
};

}  // namespace qm
