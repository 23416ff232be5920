/*
 * Encrypts and decrypts byte arrays with OpenSSL. Both public functions share one routine and
 * differ only in its direction flag. It checks the key and vector sizes, then sends the whole
 * input through one update and one final call. Each call makes its own context, so calls share no
 * state.
 */
#include "core/foundation/aes_cbc.h"

#include "core/foundation/openssl_ptr.h"

namespace qm {
namespace {

constexpr qsizetype kBlockSize = 16;

// Null for any other length, 24 bytes included; run() turns that into an error.
const EVP_CIPHER* cipherForKey(const QByteArray& key) {
    switch (key.size()) {
    case 16: return EVP_aes_128_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

Result<QByteArray> run(const QByteArray& key, const QByteArray& iv, const QByteArray& input, bool encrypt) {
    const EVP_CIPHER* cipher = cipherForKey(key);
    if (!cipher) return Error{QStringLiteral("AES key of %1 bytes; 16 or 32 expected").arg(key.size())};
    // OpenSSL gets a bare pointer and reads 16 bytes from it, whatever the array's real length.
    if (iv.size() != kBlockSize) return Error{QStringLiteral("AES vector of %1 bytes; 16 expected").arg(iv.size())};
    const EvpCipherCtxPtr context(EVP_CIPHER_CTX_new());
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.constData());
    // PKCS7 padding is OpenSSL's default for block ciphers.
    if (!context || EVP_CipherInit_ex2(context.get(), cipher, keyBytes, ivBytes, encrypt ? 1 : 0, nullptr) != 1) {
        return Error{QStringLiteral("AES could not be set up")};
    }
    // Padding adds 1 to 16 bytes: 5 bytes encrypt to 16, and 16 bytes to 32.
    QByteArray output(input.size() + kBlockSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + written, &finalWritten) != 1) {
        return Error{encrypt ? QStringLiteral("AES encryption failed")
                             : QStringLiteral("AES decryption failed: the data is not a valid padded cipher text")};
    }
    // Decrypting 32 bytes that hold a 20-byte text writes 16 in the update and 4 in the final
    // call, so the 48-byte buffer is cut to 20.
    output.truncate(written + finalWritten);
    return output;
}

}  // namespace

Result<QByteArray> aesCbcEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain) {
    return run(key, iv, plain, true);
}

Result<QByteArray> aesCbcDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& cipherText) {
    return run(key, iv, cipherText, false);
}

}  // namespace qm
