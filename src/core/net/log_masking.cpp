/*
 * Masks secrets in a copy of the text with four patterns run in turn, each keeping what leads up
 * to a secret and putting *** in its place.
 */
#include "core/net/log_masking.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>

namespace qm {
namespace {

// Feeds both the masking pattern and isSecretJsonKey. The keys enter the pattern unescaped, so
// none may hold a regex special character.
constexpr std::array<std::string_view, 7> kSecretJsonKeys{"accessToken", "refreshToken", "token", "secretKey",
                                                          "pwd",         "password",     "sign"};

QString secretJsonKeyAlternatives() {
    QStringList keys;
    for (const std::string_view key : kSecretJsonKeys) keys.append(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
    return keys.join(u'|');
}

}  // namespace

bool isSecretJsonKey(std::string_view key) {
    return std::find(kSecretJsonKeys.begin(), kSecretJsonKeys.end(), key) != kSecretJsonKeys.end();
}

QString maskSecrets(const QString& text) {
    // Nothing bounds the name in front, so accessToken=abc&x=1 becomes accessToken=***&x=1 too.
    static const QRegularExpression secretParameter(
        QStringLiteral(R"re(((?:sessionId|token|X-Amz-Signature)=)[^&\s#"']*)re"), QRegularExpression::CaseInsensitiveOption);
    // A backslash and its next character are taken together, so an escaped quote does not end the
    // value early.
    static const QRegularExpression secretJsonText(
        QStringLiteral(R"re(("(?:%1)"\s*:\s*")(?:[^"\\]|\\.)*")re").arg(secretJsonKeyAlternatives()));
    static const QRegularExpression bearer(QStringLiteral(R"re((Bearer\s+)[^\s"',]+)re"), QRegularExpression::CaseInsensitiveOption);
    // Without multiline mode ^ matches only at the start of the text, hence the \n, which \1 puts
    // back.
    static const QRegularExpression signHeader(QStringLiteral(R"re((^|\n)(\s*sign\s*:\s*)[^\n]*)re"), QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(secretParameter, QStringLiteral("\\1***"));
    masked.replace(secretJsonText, QStringLiteral("\\1***\""));
    masked.replace(bearer, QStringLiteral("\\1***"));
    masked.replace(signHeader, QStringLiteral("\\1\\2***"));
    return masked;
}

}  // namespace qm
