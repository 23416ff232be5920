/*
 * Wraps AES-CBC for texts: the key is checked once on creation, so encrypt can rely on its length.
 */
#include "core/foundation/aes_utils.h"

#include "core/foundation/aes_cbc.h"
#include "core/foundation/deployment_settings.h"

namespace qm {

Result<AesUtils> AesUtils::create(const QString& key) {
    if (const Status valid = checkDeploymentKey(QStringLiteral("The AES key"), key); !valid) return valid.error();
    return AesUtils(key.toUtf8());
}

Result<AesUtils> AesUtils::fromDeployment() {
    const auto key = readDeploymentKey(kBackendRequestKey);
    if (!key.ok()) return key.error();
    return create(key.value());
}

Result<QString> AesUtils::encrypt(const QString& text) const {
    // The checked key is ASCII, so its 32 characters are 32 bytes, and the first 16 fill the
    // vector exactly.
    const auto encrypted = aesCbcEncrypt(key_, key_.left(16), text.toUtf8());
    if (!encrypted.ok()) return encrypted.error();
    return QString::fromLatin1(encrypted.value().toBase64());
}

}  // namespace qm
