#pragma once

#include "core/foundation/result.h"

#include <QByteArray>

namespace qm {

// The two halves of a 32-byte Fernet key.
struct FernetKey {
    QByteArray signingKey;     // 16 bytes, HMAC-SHA256
    QByteArray encryptionKey;  // 16 bytes, AES-128-CBC

    // Splits 32 raw key bytes; other sizes give empty halves, which every operation refuses.
    static FernetKey fromBytes(const QByteArray& key);
};

// A Fernet token in its raw bytes: version 0x80, the time (seconds since 1970, 64-bit big-endian),
// a random 16-byte vector, the AES-128-CBC/PKCS7 cipher text of `message` and an HMAC-SHA256 of
// all of that.
Result<QByteArray> makeFernetToken(const FernetKey& key, const QByteArray& message, qint64 timeSeconds);

// The message of a token. Fails on a wrong version byte, a token dated more than 60 s after
// `nowSeconds`, a signature that does not verify, or a malformed cipher text. Old tokens never
// expire.
Result<QByteArray> readFernetToken(const FernetKey& key, const QByteArray& token, qint64 nowSeconds);

}  // namespace qm
