#pragma once

#include "core/foundation/result.h"

#include <QByteArray>

namespace qm {

// AES in CBC mode with PKCS7 padding. A 16-byte key selects AES-128, a 32-byte key AES-256; the
// initialisation vector is 16 bytes.
Result<QByteArray> aesCbcEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain);
// Fails on a wrong key or vector size, a cipher text that is not whole blocks, or bad padding.
Result<QByteArray> aesCbcDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& cipherText);

}  // namespace qm
