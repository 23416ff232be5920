/*
 * Reads and raises the process's soft limit on open descriptors, turning a failed system call into
 * an error with the system's reason.
 */
#include "core/foundation/open_file_limit.h"

#include <QString>

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace qm {

namespace {

std::optional<std::uint64_t> finite(rlim_t limit) {
    if (limit == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(limit);
}

QString systemError(const char* what) {
    // Reads errno, so call it straight after the failing call.
    return QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

std::optional<std::uint64_t> openFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    return finite(limit.rlim_cur);
}

Status raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return Error{systemError("Cannot read the open-file limit")};
    if (limit.rlim_cur == limit.rlim_max) return {};
    // No privilege is needed to go up to the hard limit: 1,024 of 4,096 becomes 4,096.
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return Error{systemError("Cannot raise the open-file limit")};
    return {};
}

}  // namespace qm
