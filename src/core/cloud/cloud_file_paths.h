#pragma once

#include "core/foundation/result.h"

#include <QString>

namespace qm {

struct MsgFileData;

// Where a received cloud file lands in `saveDir`: its name (what follows the sender's folders),
// else its id when the name cannot be one; or why neither may name a file there.
Result<QString> receivedFilePath(const QString& saveDir, const MsgFileData& file);

// The folder "file_helper" of the application support folder, where files without a save folder go.
QString fileHelperDir();

// A path for `fileName` (what follows the sender's folders, else "file") in a new folder named by
// the current time in milliseconds under "file_helper" of the application support folder; the
// folder is made, the file is not.
Result<QString> generateCacheFileHelperDir(const QString& fileName);

}  // namespace qm
