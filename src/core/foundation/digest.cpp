/*
 * Wraps OpenSSL's one-shot digest and HMAC calls for Qt byte arrays. Both write into a stack
 * buffer sized for the largest digest, and the length OpenSSL reports decides how much is copied
 * out: 16 bytes for MD5, 32 for SHA-256.
 */
#include "core/foundation/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace qm {
namespace {

const unsigned char* bytes(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }

QByteArray digest(const QByteArray& data, const EVP_MD* type) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Fails only when OpenSSL cannot allocate; an empty result then never matches a real digest.
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), out, &length, type, nullptr) != 1) return {};
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

}  // namespace

QByteArray md5(const QByteArray& data) { return digest(data, EVP_md5()); }

QByteArray sha256(const QByteArray& data) { return digest(data, EVP_sha256()); }

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC returns a null pointer on failure; the caller then gets an empty array, as from digest.
    if (!HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()), bytes(data), static_cast<size_t>(data.size()),
              out, &length)) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

// The encoding decides the digest: "é" is hashed as its two UTF-8 bytes, whatever the locale.
QString Md5Utils::generateMd5(const QString& text) { return QString::fromLatin1(md5(text.toUtf8()).toHex()); }

}  // namespace qm
