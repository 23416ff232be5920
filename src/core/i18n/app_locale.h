#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>

namespace qm {

// The locales the translation tables exist in. The order matters: locale matching, the language
// list and the plural set-up all walk it from the top.
enum class AppLocale { en, ar, jaJp, koKr, ruRu, zhCn, zhHk, zhTw };

// The base locale (also the fallback of every missing text) and every locale, in order.
struct AppLocaleUtils {
    static constexpr AppLocale baseLocale = AppLocale::en;
    static constexpr std::array<AppLocale, 8> locales{AppLocale::en,   AppLocale::ar,   AppLocale::jaJp,
                                                      AppLocale::koKr, AppLocale::ruRu, AppLocale::zhCn,
                                                      AppLocale::zhHk, AppLocale::zhTw};
};

QString languageCode(AppLocale locale);
// Empty for locales without a country.
QString countryCode(AppLocale locale);
// Language code, and "-" with the country code where there is one: "ja-JP", "en".
QString languageTag(AppLocale locale);

// The locale for a language, an optional script and an optional country (empty means absent).
AppLocale matchLocale(QStringView language, QStringView script, QStringView country);

// Parses a stored or reported language tag such as "zh-CN" or "zh_Hant_TW". Case matters; a tag
// that is not of the form language[-Script][-COUNTRY] gives English.
AppLocale parseLanguageTag(QStringView tag);

// The locale that a platform locale (with its script and country) stands for.
AppLocale localeOf(const QLocale& platformLocale);

// The language tag of a platform locale: language, then script and country where known.
QString languageTagOf(const QLocale& platformLocale);

}  // namespace qm
