#include "core/net/log_masking.h"

#include <QRegularExpression>

namespace qm {

QString maskSecrets(const QString& text) {
    static const QRegularExpression secretParameter(
        QStringLiteral(R"re(((?:sessionId|token|X-Amz-Signature)=)[^&\s#"']*)re"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression secretJsonText(
        QStringLiteral(R"re(("(?:accessToken|refreshToken|token|secretKey|pwd|password|sign)"\s*:\s*")(?:[^"\\]|\\.)*")re"));
    static const QRegularExpression bearer(QStringLiteral(R"re((Bearer\s+)[^\s"',]+)re"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression signHeader(QStringLiteral(R"re((^|\n)(\s*sign\s*:\s*)[^\n]*)re"), QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(secretParameter, QStringLiteral("\\1***"));
    masked.replace(secretJsonText, QStringLiteral("\\1***\""));
    masked.replace(bearer, QStringLiteral("\\1***"));
    masked.replace(signHeader, QStringLiteral("\\1\\2***"));
    return masked;
}

}  // namespace qm
