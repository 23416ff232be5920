/*
 * Hashes the certificate a TLS peer presented into 64 upper-case hex digits, or gives nothing when
 * there is none or hashing fails.
 */
#include "core/net/peer_certificate.h"

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace qm {

std::optional<QString> peerCertificateFingerprint(SSL* ssl) {
    X509* certificate = SSL_get1_peer_certificate(ssl);
    if (certificate == nullptr) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool digested = X509_digest(certificate, EVP_sha256(), digest, &length) == 1;
    // The get1 call took a reference; releasing it before the check covers both outcomes.
    X509_free(certificate);
    if (!digested) return std::nullopt;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex().toUpper());
}

}  // namespace qm
