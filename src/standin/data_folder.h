#pragma once

#include "core/foundation/result.h"

#include <QString>

namespace qm::standin {

// The data folder holds password hashes, sign-in tokens, storage keys and drive passwords: it is
// made (or narrowed) readable by its owner only, as the program keeps its own data. A folder
// shared by design (with the sticky bit, such as /tmp) is left as it is.
Status prepareDataFolder(const QString& path);

}  // namespace qm::standin
