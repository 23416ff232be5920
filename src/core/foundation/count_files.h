#pragma once

#include "core/foundation/future.h"
#include "core/foundation/result.h"

#include <QString>

#include <cstdint>
#include <limits>

namespace qm {

inline constexpr int64_t kNoFileCountLimit = std::numeric_limits<int64_t>::max();

// The number of regular files in the whole tree under `folder`. Folder links are followed, but a
// folder already visited is not entered again, so link cycles end. Counting stops as soon as the
// count passes `stopAbove`, which is then the answer plus one. Fails when `folder` is not a folder
// (the only failure, which screens word themselves). Blocks: call it off the application thread.
Result<int64_t> countFilesInDirectory(const QString& folder, int64_t stopAbove = kNoFileCountLimit);

// The same count on a pooled worker thread; the answer arrives on the receiver's thread.
Future<Result<int64_t>> countFilesRecursively(const QString& folder, int64_t stopAbove = kNoFileCountLimit);

}  // namespace qm
