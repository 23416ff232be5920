/*
 * Turns the results of raw descriptor calls into errors with a kind, so that a full disk or quota
 * can be told from other local failures.
 */
#include "core/net/file_write.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qm {
bool isNoSpaceFailure(const Error& error) { return error.kind == ErrorKind::diskFull; }

std::optional<Error> writeAllTo(int fd, std::string_view bytes, std::uint64_t& written) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // A signal came before anything was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (errno == ENOSPC || errno == EDQUOT) return Error{QStringLiteral("Could not write the file: no space is left on the disk"), ErrorKind::diskFull};
            return Error{QStringLiteral("Could not write the file: ") + QString::fromLocal8Bit(std::strerror(errno)),
                         ErrorKind::localFile};
        }
        // If 4 of 10 bytes were taken, the next round offers the other 6, and `written` stays
        // right even if that round fails.
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written += static_cast<std::uint64_t>(n);
    }
    return std::nullopt;
}

std::optional<Error> closeWritten(int fd) {
    if (fd < 0 || ::close(fd) == 0) return std::nullopt;
    return Error{QStringLiteral("Could not close the file: ") + QString::fromLocal8Bit(std::strerror(errno)), ErrorKind::localFile};
}

}  // namespace qm
