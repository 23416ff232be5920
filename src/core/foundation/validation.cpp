#include "core/foundation/validation.h"

#include <QRegularExpression>

namespace qm {

ValidateResult checkPort(const QString& text) {
    bool parsed = false;
    const qlonglong port = text.toLongLong(&parsed);
    if (!parsed) return {false, QStringLiteral("不是合法的正数自然数")};
    if (port < 1024 || port > 65535) return {false, QStringLiteral("端口必须在1024到65535之间")};
    return {true, QStringLiteral("success")};
}

ValidateResult checkIP(const QString& text) {
    if (RegexUtils::matches(text)) return {true, QString()};
    return {false, QStringLiteral("ip不符合规范")};
}

namespace RegexUtils {
bool matches(const QString& text) {
    if (text.isEmpty()) return false;
    static const QRegularExpression ipv4(
        QStringLiteral(R"(((2[0-4]\d|25[0-5]|[01]?\d\d?)\.){3}(2[0-4]\d|25[0-5]|[01]?\d\d?))"));
    return ipv4.match(text).hasMatch();
}
}  // namespace RegexUtils

}  // namespace qm
