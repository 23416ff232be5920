/*
 * Writes an HTTP status as one fixed English sentence and finds that sentence again inside a
 * longer text; both directions build on `kLead`, which enters the pattern unescaped and so must
 * stay free of regex characters.
 */
#include "core/net/bad_status_text.h"

#include <QRegularExpression>

namespace qm {
namespace {

constexpr auto kLead = "the server answered with status ";

}  // namespace

QString badStatusText(int status, const QByteArray& reasonPhrase) {
    QString text = QString::fromLatin1(kLead) + QString::number(status);
    if (!reasonPhrase.isEmpty()) text += u' ' + QString::fromLatin1(reasonPhrase);
    return text;
}

std::optional<BadStatusMention> findBadStatus(const QString& text) {
    // A reason phrase is plain words ("Precondition Failed", "I'm a teapot").
    static const QRegularExpression mention(QString::fromLatin1(kLead) + QStringLiteral("(\\d{3})\\b(?: [A-Za-z][A-Za-z' -]*)?"));
    const QRegularExpressionMatch found = mention.match(text);
    if (!found.hasMatch()) return std::nullopt;
    // For "the server answered with status 404 Not Found" this gives at 0, length 45 and status
    // 404.
    return BadStatusMention{found.capturedStart(), found.capturedLength(), found.captured(1).toInt()};
}

}  // namespace qm
