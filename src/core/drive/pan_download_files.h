#pragma once

#include "core/foundation/result.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// Where a download into `localPath` arrives before it takes that name: a hidden file beside it
// whose name comes from the file's name and is short whatever that is.
QString downloadPartPath(const QString& localPath);

// Makes the empty part file of a download whose name `localPath` has just reserved.
Status reserveDownloadPart(const QString& localPath);

// Gives the whole part file its name, with the modification time the drive listed (when it did).
Status finishDownload(const QString& localPath, const std::optional<QDateTime>& modified);

// Removes what a download that did not finish left: its part file, and the file that reserved its
// name while that is still empty.
void removeUnfinishedDownload(const QString& localPath);

// Removes, in `folder`, the part files of downloads that ended with the program and the empty
// files that reserved their names. Nothing else: only an empty file whose part file is there.
void removeUnfinishedDownloads(const QString& folder);

}  // namespace qm
