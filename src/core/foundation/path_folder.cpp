/*
 * Compares and cuts slash-separated paths as plain text, without asking the file system.
 */
#include "core/foundation/path_folder.h"

namespace qm::PathFolder {
namespace {

QString withoutTrailingSlash(const QString& path) {
    if (path.contains(QLatin1Char('/')) && path.endsWith(QLatin1Char('/'))) return path.chopped(1);
    return path;
}

}  // namespace

bool isSameDir(const QString& path, const QString& other) {
    return withoutTrailingSlash(path) == withoutTrailingSlash(other);
}

QString extractParentDir(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a"; "/a" has its slash at 0 and gives "".
    return slash < 0 ? path : path.left(slash);
}

}  // namespace qm::PathFolder
