#pragma once

#include "core/foundation/result.h"

#include <ostream>

namespace qm {

// An Error in test failure messages: its kind, its status when it has one, and its words.
inline void PrintTo(const Error& error, std::ostream* out) {
    *out << "Error{kind " << static_cast<int>(error.kind);
    if (error.kind == ErrorKind::httpStatus) *out << ", status " << error.httpStatus;
    *out << ", \"" << error.message.toStdString() << "\"}";
}

}  // namespace qm
