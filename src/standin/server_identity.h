#pragma once

#include "core/foundation/result.h"
#include "core/net/http_server.h"

#include <QDir>
#include <QString>

#include <optional>

namespace qm::standin {

// The server's TLS identity: the given certificate and key files, or else a self-signed
// certificate for `address` (and "localhost") made once and kept in `dataDir`, which clients then
// trust as their certificate authority.
Result<TlsIdentityPem> loadServerIdentity(const std::optional<QString>& certificateFile,
                                          const std::optional<QString>& keyFile, const QDir& dataDir,
                                          const QString& address);

// Where the self-signed certificate is kept.
QString selfSignedCertificatePath(const QDir& dataDir);

}  // namespace qm::standin
