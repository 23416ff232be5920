#pragma once

#include "core/drive/webdav_entry.h"
#include "core/foundation/result.h"

#include <QByteArray>

#include <vector>

namespace qm {

// The largest folder listing read: a folder of 100,000 files takes about 45 MiB.
inline constexpr qint64 kMaxListingBytes = 64 * 1024 * 1024;
// The error of a listing refused for its size: "the folder listing is larger than the limit of 64 MiB".
QString listingTooLargeText();

// The entries of a depth-1 PROPFIND answer for the folder `folderPath` of the drive, which the
// address `folderUrl` answered (after any redirect). Addresses are read against `folderUrl`,
// decoded, a trailing "/" aside: the folder's own entry is left out wherever it stands, the others
// are kept when one of their property sets has status 200. An entry whose address lies outside
// the folder or whose name is unsafe is left out too; when that leaves out every entry named, the
// listing fails rather than show an empty folder.
Result<std::vector<WebDavEntry>> parseFolderListing(const QByteArray& multistatus, const QString& folderUrl,
                                                    const QString& folderPath = QStringLiteral("/"));

// Whether what a depth-0 PROPFIND answer describes is a folder; an error when the answer
// describes nothing with status 200.
Result<bool> parseIsFolder(const QByteArray& multistatus);

}  // namespace qm
