/*
 * Checks typed port and address text and returns the verdict with the reason for a refusal. Empty
 * text fails both checks.
 */
#include "core/foundation/validation.h"

#include <QRegularExpression>

namespace qm {

ValidateResult checkPort(const QString& text) {
    bool parsed = false;
    // Parsed as 64 bits, so a number too large for a port is reported as out of range; one beyond
    // 64 bits counts as not a number.
    const qlonglong port = text.toLongLong(&parsed);
    if (!parsed) return {false, InputProblem::notANumber};
    if (port < kLowestUserPort || port > kHighestPort) return {false, InputProblem::portOutOfRange};
    return {true, InputProblem::none};
}

ValidateResult checkIP(const QString& text) {
    if (RegexUtils::matches(text)) return {true, InputProblem::none};
    return {false, InputProblem::notAnIpAddress};
}

namespace RegexUtils {
bool matches(const QString& text) {
    if (text.isEmpty()) return false;
    // Static, so the pattern is built once and reused by later calls.
    static const QRegularExpression ipv4(
        QStringLiteral(R"(((2[0-4]\d|25[0-5]|[01]?\d\d?)\.){3}(2[0-4]\d|25[0-5]|[01]?\d\d?))"));
    return ipv4.match(text).hasMatch();
}
}  // namespace RegexUtils

}  // namespace qm
