#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace qm {

// This installation's TLS identity: an RSA-2048 key pair and a self-signed certificate. The
// certificate's fingerprint names the device everywhere on the LAN.
struct StoredSecurityContext {
    QString privateKey;       // PKCS#1 PEM, 64-character lines joined by LF
    QString publicKey;        // PKCS#1 PEM, 64-character lines joined by LF
    QString certificate;      // X.509 PEM, 64-character lines joined by CRLF
    QString certificateHash;  // SHA-256 of the certificate's DER, 64 upper-case hex digits

    bool operator==(const StoredSecurityContext&) const = default;
};

// Makes a new key pair, certificate and fingerprint; stores nothing. Blocks while the key is made.
Result<StoredSecurityContext> generateSecurityContext();

// The fingerprint of a certificate PEM text (LF or CRLF line ends alike).
QString calculateHashOfCertificate(const QString& certificatePem);

// The stored form: {"privateKey", "publicKey", "certificate", "certificateHash"} in this order.
nlohmann::ordered_json toJson(const StoredSecurityContext& context);
Result<StoredSecurityContext> securityContextFromJson(const nlohmann::ordered_json& json);

}  // namespace qm
