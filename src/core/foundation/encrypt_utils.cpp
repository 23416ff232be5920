/*
 * Encrypts texts to Base64 Fernet tokens and decrypts them again. Outside code gets a new object
 * only from create, directly or through fromDeployment, so its key source has passed the length
 * check. The object holds that source and derives the Fernet key for each call.
 */
#include "core/foundation/encrypt_utils.h"

#include "core/foundation/deployment_settings.h"
#include "core/foundation/fernet.h"

#include <QDateTime>

namespace qm {
namespace {

// Derived anew for each call, so the key itself is never kept.
FernetKey fernetKeyFrom(const QString& keySource) {
    // 32 ASCII characters are 32 bytes and give 44 Base64 characters, of which the first 32 become
    // the key bytes. Deriving them differently would make existing tokens unreadable.
    const QByteArray urlSafe = keySource.toUtf8().toBase64(QByteArray::Base64UrlEncoding);
    return FernetKey::fromBytes(urlSafe.left(32));
}

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

}  // namespace

Result<EncryptUtils> EncryptUtils::create(const QString& keySource) {
    const Status valid = checkDeploymentKey(QStringLiteral("The Fernet key source"), keySource);
    if (!valid) return valid.error();
    return EncryptUtils(keySource);
}

Result<EncryptUtils> EncryptUtils::fromDeployment() {
    const auto keySource = readDeploymentKey(kDrivePasswordKeySource);
    if (!keySource.ok()) return keySource.error();
    return create(keySource.value());
}

Result<QString> EncryptUtils::encrypt(const QString& text) const {
    const auto token = makeFernetToken(fernetKeyFrom(keySource_), text.toUtf8(), nowSeconds());
    if (!token.ok()) return token.error();
    return QString::fromLatin1(token.value().toBase64());
}

Result<QString> EncryptUtils::decrypt(const QString& tokenText) const {
    QByteArray base64 = tokenText.toLatin1();
    // Maps the URL-safe alphabet onto the standard one, which the decoder expects by default;
    // standard text passes unchanged.
    base64.replace('-', '+').replace('_', '/');
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes to no bytes without an error, so it needs its own test.
    if (!decoded || tokenText.isEmpty()) return Error{QStringLiteral("The token text is not valid Base64")};
    const auto message = readFernetToken(fernetKeyFrom(keySource_), decoded.decoded, nowSeconds());
    if (!message.ok()) return message.error();
    return QString::fromUtf8(message.value());
}

}  // namespace qm
