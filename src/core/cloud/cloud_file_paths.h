#pragma once

#include "core/foundation/result.h"

#include <QString>

namespace qm {

// The last part of a name another device sent (after any "/" or "\"), so a file lands in the
// folder it is meant for and nowhere else; `fallback` when nothing usable is left (empty, ".",
// "..", control characters).
QString safeBaseName(const QString& fileName, const QString& fallback);

// A path for `fileName` (reduced as above) in a new folder named by the current time in
// milliseconds under "file_helper" of the application support folder; the folder is made, the
// file is not.
Result<QString> generateCacheFileHelperDir(const QString& fileName);

}  // namespace qm
