#pragma once

#include <QString>

#include <cerrno>
#include <cstring>

namespace qm {

// What the last failed system call said, in the system's language.
inline QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace qm
