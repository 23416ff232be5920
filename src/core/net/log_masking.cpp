#include "core/net/log_masking.h"

#include <QRegularExpression>

namespace qm {

QString maskSecrets(const QString& text) {
    static const QRegularExpression secretParameter(QStringLiteral(R"(((?:sessionId|token)=)[^&\s#"']*)"),
                                                    QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(secretParameter, QStringLiteral("\\1***"));
    return masked;
}

}  // namespace qm
