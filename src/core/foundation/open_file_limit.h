#pragma once

#include "core/foundation/result.h"

#include <cstdint>
#include <optional>

namespace qm {

// The number of descriptors this process may have open (the soft limit), or nothing when the
// system sets none.
std::optional<std::uint64_t> openFileLimit();

// Raises the soft limit on open descriptors to the hard one: the usual soft limit of 1,024 is
// soon used up by a server with many peers besides the files it writes. The limit now in force
// is `openFileLimit()`.
Status raiseOpenFileLimit();

}  // namespace qm
