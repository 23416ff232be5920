/*
 * Checks how a language tag, a set of device codes or a QLocale is turned into one of the eight
 * app locales, and how a locale is written back as a tag. The case tables spell out the rules:
 * what a language alone gives, when the country decides, and which inputs end in English. Platform
 * locales go two ways, through localeOf and through languageTagOf followed by parseLanguageTag,
 * and both must agree. The tests share no state and set no current locale, so their order does not
 * matter.
 */
#include "core/i18n/app_locale.h"

#include <gtest/gtest.h>

namespace qm {
using namespace Qt::StringLiterals;
namespace {

// An input tag and the locale it must give; the last test also reads the pair the other way round,
// from locale to tag.
struct TagCase {
    QString tag;
    AppLocale expected;
};

TEST(LocaleMatching, StoredTagsChooseTheirLocale) {
    // A malformed tag gives English even when a good tag is part of it: a leading space, a
    // trailing newline or an extra part spoils zh-CN. An underscore is accepted as a separator, so
    // zh_TW and zh-TW give the same locale.
    const TagCase cases[] = {
        {u"en"_s, AppLocale::en},
        {u"ar"_s, AppLocale::ar},
        {u"ja-JP"_s, AppLocale::jaJp},
        {u"ko-KR"_s, AppLocale::koKr},
        {u"ru-RU"_s, AppLocale::ruRu},
        {u"zh-CN"_s, AppLocale::zhCn},
        {u"zh-HK"_s, AppLocale::zhHk},
        {u"zh-TW"_s, AppLocale::zhTw},
        {u"zh_TW"_s, AppLocale::zhTw},
        {u"ja"_s, AppLocale::jaJp},        // the only Japanese locale
        {u"en-GB"_s, AppLocale::en},       // the only English locale
        {u"ar-SA"_s, AppLocale::ar},
        {u"zh"_s, AppLocale::zhCn},        // no country: the first Chinese locale
        {u"zh-Hans"_s, AppLocale::zhCn},   // a script never matches exactly
        {u"zh-Hant-TW"_s, AppLocale::zhTw},
        {u"zh_Hant_HK"_s, AppLocale::zhHk},
        {u"zh-Hant-MO"_s, AppLocale::en},  // several Chinese locales, none of Macao
        {u"zh-SG"_s, AppLocale::en},
        {u"fr-CN"_s, AppLocale::zhCn},     // unknown language, known country
        {u"fr-JP"_s, AppLocale::jaJp},
        {u"fr-FR"_s, AppLocale::en},
        {u"fr"_s, AppLocale::en},
        {u"pt-BR"_s, AppLocale::en},
        {u"es-419"_s, AppLocale::en},      // a numeric region is a valid tag
        {u"ZH-cn"_s, AppLocale::en},       // case matters
        {u"zh-cn"_s, AppLocale::en},
        {u""_s, AppLocale::en},
        {u"e"_s, AppLocale::en},
        {u"engl"_s, AppLocale::en},
        {u"zh-CN-extra"_s, AppLocale::en},
        {u" zh-CN"_s, AppLocale::en},
        {u"zh-CN\n"_s, AppLocale::en},
        {u"zh--CN"_s, AppLocale::en},
    };
    for (const TagCase& c : cases) {
        EXPECT_EQ(parseLanguageTag(c.tag), c.expected) << c.tag.toStdString();
    }
}

// Codes as a device reports them, in three parts. With the script Hant the country still decides:
// HK gives zhHk, TW gives zhTw and MO gives English.
struct DeviceCase {
    QString language;
    QString script;
    QString country;
    AppLocale expected;
};

TEST(LocaleMatching, DeviceCodesChooseTheirLocale) {
    // A language without a table can still be placed by its country: fr with Latn and TW gives
    // zhTw, while pt with BR gives English, as no locale has that country.
    const DeviceCase cases[] = {
        {u"zh"_s, u"Hans"_s, u"CN"_s, AppLocale::zhCn}, {u"zh"_s, u"Hant"_s, u"HK"_s, AppLocale::zhHk},
        {u"zh"_s, u"Hant"_s, u"TW"_s, AppLocale::zhTw}, {u"zh"_s, u"Hant"_s, u"MO"_s, AppLocale::en},
        {u"zh"_s, u""_s, u"TW"_s, AppLocale::zhTw},     {u"zh"_s, u"Hans"_s, u""_s, AppLocale::zhCn},
        {u"ar"_s, u""_s, u"SA"_s, AppLocale::ar},       {u"ar"_s, u"Arab"_s, u"EG"_s, AppLocale::ar},
        {u"ko"_s, u""_s, u"KR"_s, AppLocale::koKr},     {u"ko"_s, u"Kore"_s, u"KR"_s, AppLocale::koKr},
        {u"en"_s, u""_s, u""_s, AppLocale::en},         {u"pt"_s, u""_s, u"BR"_s, AppLocale::en},
        {u"fr"_s, u""_s, u"CN"_s, AppLocale::zhCn},     {u"fr"_s, u"Latn"_s, u"TW"_s, AppLocale::zhTw},
        {u"de"_s, u""_s, u"RU"_s, AppLocale::ruRu},     {u"de"_s, u""_s, u""_s, AppLocale::en},
    };
    for (const DeviceCase& c : cases) {
        EXPECT_EQ(matchLocale(c.language, c.script, c.country), c.expected)
            << (c.language + u'-' + c.script + u'-' + c.country).toStdString();
    }
}

TEST(LocaleMatching, PlatformLocalesChooseTheirLocale) {
    // Qt fills in the likely script and country; the choice is the same as without them.
    const TagCase cases[] = {
        {u"zh-Hans-CN"_s, AppLocale::zhCn}, {u"zh-Hant-HK"_s, AppLocale::zhHk}, {u"zh-Hant-TW"_s, AppLocale::zhTw},
        {u"zh-Hant-MO"_s, AppLocale::en},   {u"zh"_s, AppLocale::zhCn},         {u"ar-SA"_s, AppLocale::ar},
        {u"ko-KR"_s, AppLocale::koKr},      {u"ko"_s, AppLocale::koKr},         {u"ja-JP"_s, AppLocale::jaJp},
        {u"ru-RU"_s, AppLocale::ruRu},      {u"en-US"_s, AppLocale::en},        {u"en-GB"_s, AppLocale::en},
        {u"pt-BR"_s, AppLocale::en},        {u"de-DE"_s, AppLocale::en},
    };
    for (const TagCase& c : cases) {
        // QLocale may fill in parts the tag left out, so the tag it reports can differ from c.tag;
        // the second check below therefore prints the reported one.
        const QLocale device(c.tag);
        EXPECT_EQ(localeOf(device), c.expected) << c.tag.toStdString();
        // The same locale reported as a tag (the device list's way) chooses the same.
        EXPECT_EQ(parseLanguageTag(languageTagOf(device)), c.expected) << languageTagOf(device).toStdString();
    }
}

TEST(LocaleMatching, LanguageTagsJoinLanguageAndCountry) {
    // Rows stand in the order of AppLocaleUtils::locales, because the loop compares the two by
    // index. A locale added there needs a row at the same place here.
    const TagCase cases[] = {
        {u"en"_s, AppLocale::en},       {u"ar"_s, AppLocale::ar},       {u"ja-JP"_s, AppLocale::jaJp},
        {u"ko-KR"_s, AppLocale::koKr},  {u"ru-RU"_s, AppLocale::ruRu},  {u"zh-CN"_s, AppLocale::zhCn},
        {u"zh-HK"_s, AppLocale::zhHk},  {u"zh-TW"_s, AppLocale::zhTw},
    };
    // ASSERT ends the test on unequal lengths, since the loop indexes locales up to the length of
    // cases.
    ASSERT_EQ(std::size(cases), AppLocaleUtils::locales.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(AppLocaleUtils::locales[i], cases[i].expected);
        EXPECT_EQ(languageTag(cases[i].expected), cases[i].tag);
        EXPECT_EQ(parseLanguageTag(cases[i].tag), cases[i].expected);  // a stored tag reads back
    }
    EXPECT_EQ(languageCode(AppLocale::zhHk), u"zh"_s);
    // A null QString compares equal to an empty one, so either is accepted for a locale without a
    // country.
    EXPECT_EQ(countryCode(AppLocale::ar), QString());
}

}  // namespace
}  // namespace qm
