#pragma once

#include <QString>

namespace qm::PathFolder {

// Equal once one trailing "/" is dropped from each side: "/a/b/" and "/a/b" name the same folder.
bool isSameDir(const QString& path, const QString& other);

// The part before the last "/"; a path without "/" is its own parent; "" stays "".
QString extractParentDir(const QString& path);

}  // namespace qm::PathFolder
