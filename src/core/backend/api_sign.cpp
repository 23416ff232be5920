/*
 * Builds the sign text around a time and encrypts it. The constant is hashed once at construction
 * and only its digest is kept. For code 123, time 1000 and build 45 the text is 123#1000#45#
 * followed by that digest.
 */
#include "core/backend/api_sign.h"

#include "core/foundation/digest.h"

#include <QDateTime>

namespace qm {

ApiSign::ApiSign(AesUtils aes, QString signCode, const QString& signConstant, QString buildNumber)
    : aes_(std::move(aes)),
      signCode_(std::move(signCode)),
      constantDigest_(Md5Utils::generateMd5(signConstant)),
      buildNumber_(std::move(buildNumber)) {}

QString ApiSign::signText(qint64 millisecondsSinceEpoch) const {
    return signCode_ + u'#' + QString::number(millisecondsSinceEpoch) + u'#' + buildNumber_ + u'#' + constantDigest_;
}

Result<QString> ApiSign::generateSign(qint64 millisecondsSinceEpoch) const {
    return aes_.encrypt(signText(millisecondsSinceEpoch));
}

Result<QString> ApiSign::generateSign() const { return generateSign(QDateTime::currentMSecsSinceEpoch()); }

}  // namespace qm
