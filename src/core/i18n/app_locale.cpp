/*
 * Maps language tags and platform locales onto the locales in kCodes, and locales back to their
 * codes. Tag text enters through parseLanguageTag and a QLocale through platformCodes; both end in
 * matchLocale. Comparison is case-sensitive, so languages must arrive in lower case and countries
 * in upper case.
 */
#include "core/i18n/app_locale.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace qm {
namespace {

struct LocaleCodes {
    AppLocale locale;
    QStringView language;
    QStringView country;
};

// Row order settles ties: "zh" without a country takes zhCn, the first Chinese row.
constexpr std::array<LocaleCodes, 8> kCodes{{
    {AppLocale::en, u"en", u""},
    {AppLocale::ar, u"ar", u""},
    {AppLocale::jaJp, u"ja", u"JP"},
    {AppLocale::koKr, u"ko", u"KR"},
    {AppLocale::ruRu, u"ru", u"RU"},
    {AppLocale::zhCn, u"zh", u"CN"},
    {AppLocale::zhHk, u"zh", u"HK"},
    {AppLocale::zhTw, u"zh", u"TW"},
}};

// The search result is dereferenced without an end check, so every AppLocale value must have a row
// in kCodes.
const LocaleCodes& codesOf(AppLocale locale) {
    return *std::find_if(kCodes.begin(), kCodes.end(), [&](const LocaleCodes& c) { return c.locale == locale; });
}

}  // namespace

QString languageCode(AppLocale locale) { return codesOf(locale).language.toString(); }

QString countryCode(AppLocale locale) { return codesOf(locale).country.toString(); }

QString languageTag(AppLocale locale) {
    const LocaleCodes& codes = codesOf(locale);
    if (codes.country.isEmpty()) return codes.language.toString();
    return codes.language.toString() + u'-' + codes.country.toString();
}

// Tries the exact pair, then the language, then the country. "zh" with "Hant" and "TW" skips the
// first loop and is found by country among the three Chinese candidates; "zh" with "SG" ends as
// English.
AppLocale matchLocale(QStringView language, QStringView script, QStringView country) {
    // No locale has a script, so an exact match needs none to be given.
    if (script.isEmpty()) {
        for (const LocaleCodes& codes : kCodes) {
            if (codes.language == language && codes.country == country) return codes.locale;
        }
    }
    std::vector<const LocaleCodes*> candidates;
    for (const LocaleCodes& codes : kCodes) {
        if (codes.language == language) candidates.push_back(&codes);
    }
    // A language with a single locale wins whatever the country: "ja" with "US" gives jaJp.
    if (candidates.size() == 1) return candidates.front()->locale;
    if (country.isEmpty()) return candidates.empty() ? AppLocale::en : candidates.front()->locale;
    if (candidates.empty()) {
        // A language no locale has, in a country one locale is of (fr-CN gives zhCn).
        for (const LocaleCodes& codes : kCodes) {
            if (codes.country == country) return codes.locale;
        }
        return AppLocale::en;
    }
    for (const LocaleCodes* codes : candidates) {
        if (codes->country == country) return codes->locale;
    }
    return AppLocale::en;  // several of the language, none of the country: not the first one
}

AppLocale parseLanguageTag(QStringView tag) {
    // Anchored at both ends of the whole text: a trailing line break does not pass.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([a-z]{2,3})(?:[_-]([A-Za-z]{4}))?(?:[_-]([A-Z]{2}|[0-9]{3}))?")));
    // "zh_Hant_TW" captures all three parts; "ja" leaves script and country empty, which
    // matchLocale reads as absent. "ja-jp" does not match and gives English.
    const QRegularExpressionMatch match = pattern.match(tag.toString());
    if (!match.hasMatch()) return AppLocale::en;
    return matchLocale(match.capturedView(1), match.capturedView(2), match.capturedView(3));
}

namespace {

// Owns its strings because matchLocale takes views, which need text that outlives the call.
struct PlatformCodes {
    QString language;
    QString script;
    QString country;
};

PlatformCodes platformCodes(const QLocale& platformLocale) {
    PlatformCodes codes;
    codes.language = QLocale::languageToCode(platformLocale.language());
    // AnyScript and AnyTerritory leave their code empty, the sign for absent.
    if (platformLocale.script() != QLocale::AnyScript) codes.script = QLocale::scriptToCode(platformLocale.script());
    if (platformLocale.territory() != QLocale::AnyTerritory) {
        codes.country = QLocale::territoryToCode(platformLocale.territory());
    }
    return codes;
}

}  // namespace

AppLocale localeOf(const QLocale& platformLocale) {
    const PlatformCodes codes = platformCodes(platformLocale);
    return matchLocale(codes.language, codes.script, codes.country);
}

// Joins the parts in the order parseLanguageTag expects, for example "zh-Hant-TW", so the result
// can be parsed again.
QString languageTagOf(const QLocale& platformLocale) {
    const PlatformCodes codes = platformCodes(platformLocale);
    QStringList parts{codes.language};
    if (!codes.script.isEmpty()) parts << codes.script;
    if (!codes.country.isEmpty()) parts << codes.country;
    return parts.join(u'-');
}

}  // namespace qm
