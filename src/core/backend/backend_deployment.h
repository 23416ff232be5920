#pragma once

#include "core/foundation/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qm {

// The values this installation shares with its backend, read from the deployment settings; the
// stand-in backend reads the same ones.
struct BackendDeployment {
    QString baseUrl;       // an HTTPS origin
    QString requestKey;    // 32 ASCII characters
    QString cryptMethod;   // the encryption label
    QString signCode;      // 3 decimal digits
    QString signConstant;  // 14 ASCII characters
    QByteArray trustedCaPem;  // certificate authorities to trust instead of the system's; empty: the system's

    // Every value checked for its form; the error names the first that is missing or malformed,
    // never its value. `ownUrl` replaces the configured address (the stand-in backend serves at
    // its own) and leaves the trusted certificate authorities, the client's, unread.
    static Result<BackendDeployment> read(const std::optional<QString>& ownUrl = std::nullopt);
    static Status check(const BackendDeployment& deployment);
};

}  // namespace qm
