/*
 * Seals a message by encrypting it and then signing everything written before the signature.
 * Reading goes the other way: size, version and date are checked first, then the signature, and
 * only a token that passes them all is decrypted. Both directions refuse a key whose halves are
 * not 16 bytes each, and the caller supplies the time.
 */
#include "core/foundation/fernet.h"

#include "core/foundation/aes_cbc.h"
#include "core/foundation/digest.h"

#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace qm {
namespace {

constexpr char kVersion = '\x80';
constexpr qsizetype kKeyHalf = 16;
constexpr qsizetype kTimeSize = 8;
constexpr qsizetype kIvSize = 16;
// 1 + 8 + 16 = 25, the offset at which the cipher text starts.
constexpr qsizetype kHeaderSize = 1 + kTimeSize + kIvSize;
constexpr qsizetype kMacSize = 32;
constexpr qint64 kMaxClockSkewSeconds = 60;

bool usable(const FernetKey& key) {
    return key.signingKey.size() == kKeyHalf && key.encryptionKey.size() == kKeyHalf;
}

Error invalidToken(const QString& why) { return Error{QStringLiteral("Invalid Fernet token: %1").arg(why)}; }

}  // namespace

FernetKey FernetKey::fromBytes(const QByteArray& key) {
    if (key.size() != 2 * kKeyHalf) return {};
    return FernetKey{key.left(kKeyHalf), key.mid(kKeyHalf)};
}

Result<QByteArray> makeFernetToken(const FernetKey& key, const QByteArray& message, qint64 timeSeconds) {
    if (!usable(key)) return Error{QStringLiteral("A Fernet key has 32 bytes")};
    QByteArray iv(kIvSize, Qt::Uninitialized);
    // The buffer is uninitialised until this call fills it, so a failure must return before the
    // vector is used.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), static_cast<int>(iv.size())) != 1) {
        return Error{QStringLiteral("No random bytes for the Fernet vector")};
    }
    const auto cipherText = aesCbcEncrypt(key.encryptionKey, iv, message);
    if (!cipherText.ok()) return cipherText.error();

    QByteArray token;
    token.reserve(kHeaderSize + cipherText.value().size() + kMacSize);
    token.append(kVersion);
    char time[kTimeSize];
    qToBigEndian<qint64>(timeSeconds, time);
    token.append(time, kTimeSize);
    token.append(iv);
    token.append(cipherText.value());
    // The signature is computed over the token as it stands here, so the version, time, vector and
    // cipher text must all be in place first.
    token.append(hmacSha256(key.signingKey, token));
    return token;
}

Result<QByteArray> readFernetToken(const FernetKey& key, const QByteArray& token, qint64 nowSeconds) {
    if (!usable(key)) return Error{QStringLiteral("A Fernet key has 32 bytes")};
    // The cipher text holds at least one padded block.
    if (token.size() < kHeaderSize + kIvSize + kMacSize) return invalidToken(QStringLiteral("too short"));
    if (token.at(0) != kVersion) return invalidToken(QStringLiteral("unknown version"));
    const auto time = qFromBigEndian<qint64>(token.constData() + 1);
    // With `nowSeconds` at 1000, a time of 1060 still passes and 1061 is refused.
    if (time > nowSeconds + kMaxClockSkewSeconds) return invalidToken(QStringLiteral("dated in the future"));

    const QByteArray signedPart = token.left(token.size() - kMacSize);
    const QByteArray expectedMac = hmacSha256(key.signingKey, signedPart);
    // The size test comes first because the comparison reads 32 bytes from both sides.
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not reveal how
    // much of a signature matched.
    if (expectedMac.size() != kMacSize ||
        CRYPTO_memcmp(expectedMac.constData(), token.constData() + signedPart.size(), kMacSize) != 0) {
        return invalidToken(QStringLiteral("the signature does not verify"));
    }
    const auto message = aesCbcDecrypt(key.encryptionKey, token.mid(1 + kTimeSize, kIvSize), signedPart.mid(kHeaderSize));
    if (!message.ok()) return invalidToken(message.error().message);
    return message;
}

}  // namespace qm
