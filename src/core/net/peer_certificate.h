#pragma once

#include <QString>

#include <openssl/ssl.h>

#include <optional>

namespace qm {

// The SHA-256 fingerprint (upper-case hex) of the certificate the peer of `ssl` presented; empty
// when it presented none.
std::optional<QString> peerCertificateFingerprint(SSL* ssl);

}  // namespace qm
