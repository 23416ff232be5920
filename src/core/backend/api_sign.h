#pragma once

#include "core/foundation/aes_utils.h"
#include "core/foundation/result.h"

#include <QString>

namespace qm {

// The `sign` header: the encrypted text "code#milliseconds#build#md5(constant)". Requests in the
// same millisecond carry the same sign.
class ApiSign {
public:
    ApiSign(AesUtils aes, QString signCode, const QString& signConstant, QString buildNumber);

    // The sign at the current time.
    Result<QString> generateSign() const;
    Result<QString> generateSign(qint64 millisecondsSinceEpoch) const;
    // The text before encryption.
    QString signText(qint64 millisecondsSinceEpoch) const;

private:
    AesUtils aes_;
    QString signCode_;
    QString constantDigest_;
    QString buildNumber_;
};

}  // namespace qm
