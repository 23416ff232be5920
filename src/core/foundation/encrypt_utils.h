#pragma once

#include "core/foundation/result.h"

#include <QString>

namespace qm {

// Turns cloud-drive passwords into Fernet token texts and back, so that every installation of
// the deployment reads what another stored or sent. The Fernet key comes from a 32-character key
// source: the first 32 characters of its URL-safe Base64 form, as bytes.
class EncryptUtils {
public:
    // Fails when the key source is not exactly 32 ASCII characters.
    static Result<EncryptUtils> create(const QString& keySource);
    // With the deployment's drive-password key.
    static Result<EncryptUtils> fromDeployment();

    // The token bytes, dated now, in standard Base64 (with "+", "/" and padding).
    Result<QString> encrypt(const QString& text) const;
    // Reads a token text in the standard or the URL-safe Base64 alphabet. Fails on text that is
    // not Base64, a tampered token or one dated more than 60 s ahead; old tokens stay readable.
    Result<QString> decrypt(const QString& tokenText) const;

private:
    explicit EncryptUtils(QString keySource) : keySource_(std::move(keySource)) {}

    QString keySource_;
};

}  // namespace qm
