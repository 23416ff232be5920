#pragma once

#include "core/foundation/result.h"

#include <QString>

namespace qm {

// Encrypts texts so that the backend can decrypt them: AES-256-CBC with PKCS7 padding under a
// 32-character key, with the key's first 16 characters as the (fixed) vector, written as standard
// Base64. Equal texts give equal outputs. The backend client encrypts its request bodies and the
// sign header with it.
class AesUtils {
public:
    // Fails when the key is not exactly 32 ASCII characters.
    static Result<AesUtils> create(const QString& key);
    // With the deployment's backend request key.
    static Result<AesUtils> fromDeployment();

    Result<QString> encrypt(const QString& text) const;

private:
    explicit AesUtils(QByteArray key) : key_(std::move(key)) {}

    QByteArray key_;
};

}  // namespace qm
