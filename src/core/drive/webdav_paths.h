#pragma once

#include "core/foundation/result.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace qm {

// Whether a name of a drive entry may become a path segment or a local file name: not empty,
// not "." or "..", and without "/", "\" or NUL.
bool isSafeEntryName(QStringView name);

// The complete address of `path` (segments separated by "/", decoded) under the drive's base
// address: every segment percent-encoded, the leading and a trailing "/" kept. Fails on a
// segment that is not a safe name, and on a base address that is not HTTP(S).
Result<QString> remoteUrl(const QString& baseUrl, const QString& path);

// The decoded path, from the drive's root, of an address a server names in a listing (a path or
// a complete address, whose "?" and "#" are part of its names); none when it lies outside the base address or one of its segments is
// not a safe name.
std::optional<QString> pathUnderBase(const QString& baseUrl, const QString& href);

// The decoded segments of the base address's path, for reading many addresses against one base.
QStringList baseSegments(const QString& baseUrl);
std::optional<QString> pathUnderBase(const QStringList& baseSegments, const QString& href);

// A drive address as typed, with what may not stand in an address (spaces, letters beyond ASCII,
// a "%" that starts no escape) percent-encoded in its path; everything else, escapes included, is
// kept as it is, so an address encoded already stays the same.
QString encodedDriveAddress(const QString& typed);

// The path's parent folders from the root, each with a trailing "/": "/a/b/c" gives "/a/",
// "/a/b/".
QStringList parentFolders(const QString& path);

}  // namespace qm
