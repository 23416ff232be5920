#pragma once

#include "core/foundation/result.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {

// Writes every byte of `bytes` to `fd`, going on after an interruption or a short write, and adds
// what it wrote to `written`; the failure of the write that stopped it, if one did.
std::optional<Error> writeAllTo(int fd, std::string_view bytes, std::uint64_t& written);

// Whether `error` is a write that failed for want of space (a full disk or quota), which the user
// can mend, unlike most failures.
bool isNoSpaceFailure(const Error& error);

// Closes `fd` (when it is one); why it could not, if it could not.
std::optional<Error> closeWritten(int fd);

}  // namespace qm
