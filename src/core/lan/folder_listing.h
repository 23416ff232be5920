#pragma once

#include "core/foundation/result.h"
#include "core/lan/cross_file.h"

#include <QString>

#include <functional>
#include <vector>

namespace qm {

// Every file in the tree under `folder`, depth first with names in order, as entries named
// "<folder name>/<relative path>" (with "/" separators). Links are followed, but a link back to a
// folder on the way down is not entered again, so link loops end. `onEntry` hears each entry as
// it is found. Any error while listing ends it with that error. Blocks: call it off the
// application thread.
Result<std::vector<CrossFile>> readFolderEntries(const QString& folder,
                                                 const std::function<void(const CrossFile&)>& onEntry = {});

}  // namespace qm
