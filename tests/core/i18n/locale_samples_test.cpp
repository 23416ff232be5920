// A few texts of each non-English table, read through the typed accessors: enough to catch a
// table that was swapped with another, emptied, or lost its parameters, plurals or links.
#include "core/i18n/generated_strings.h"
#include "core/i18n/plural_rules.h"
#include "core/i18n/text_arg.h"

#include <gtest/gtest.h>

namespace qm {
namespace {
using namespace Qt::StringLiterals;

// The non-English roots get the shared cardinal rule at start-up; the tests build them the same way.
Strings rootOf(AppLocale locale) {
    // Builds a root directly, without LocaleSettings, so the tests here neither read nor change
    // the program's current locale. The caller owns the result; sections such as general are its
    // members and must not be used after it is gone.
    return Strings(locale, cardinalPluralRule);
}

// A text without the direction marks and isolates an Arabic text puts around each value.
QString plain(QString text) { return text.remove(QChar(0x200F)).remove(QChar(0x2068)).remove(QChar(0x2069)); }

// Expected texts of one locale, written without direction marks. Results that hold a value
// therefore go through plain() before they are compared.
struct LocaleSample {
    AppLocale locale;
    QString name;          // the plain text `locale`
    QString progressCount; // progressPage.total.count(3, 10)
    QString oneFile;       // receivePage.subTitle(1)
    QString fiveFiles;     // receivePage.subTitle(5)
};

TEST(LocaleSamples, EachTableHoldsItsOwnPlainParameterAndPluralTexts) {
    // The name alone tells a swapped table; the other columns test two parameters, the singular
    // and a form with a count. Some singular texts hold the digit 1, as in Japanese, and others
    // hold no digit, as in Russian, so a row has to follow its own table.
    const LocaleSample samples[] = {
        {AppLocale::ar, u"اللغة العربية"_s, u"الملفات: 3 / 10"_s, u"يريد أن يرسل إليك ملفًا."_s,
         u"يريد أن يرسل إليك 5 من الملفات."_s},
        {AppLocale::jaJp, u"日本語"_s, u"ファイル：3/10"_s, u"ファイルを1個送信しようとしています。"_s,
         u"5個のファイルを送信しようとしています。"_s},
        {AppLocale::koKr, u"한국어"_s, u"파일: 3 / 10"_s, u"파일 1개를 보내려고 합니다."_s,
         u"5 개의 파일을 보내려고 합니다."_s},
        {AppLocale::ruRu, u"Русский"_s, u"Файлы: 3 / 10"_s, u"хочет отправить вам файл."_s,
         u"хочет отправить вам файлы в количестве 5 шт."_s},
        {AppLocale::zhCn, u"简体中文"_s, u"文件：3 / 10"_s, u"想要向你发送一个文件。"_s,
         u"想要向你发送 5 个文件。"_s},
        // The traditional-Chinese names hold U+2004 on each side of an en dash.
        {AppLocale::zhHk, u"繁體中文\u2004\u2013\u2004香港"_s, u"檔案：3 / 10"_s, u"想向你傳送 1 個檔案。"_s,
         u"想向你傳送 5 個檔案。"_s},
        {AppLocale::zhTw, u"繁體中文\u2004\u2013\u2004台灣"_s, u"檔案：3 / 10"_s, u"想要傳送一個檔案給你。"_s,
         u"想要傳送 5 個檔案給你。"_s},
    };
    for (const auto& sample : samples) {
        const Strings strings = rootOf(sample.locale);
        // Adds the language tag to the messages of failures below, which would otherwise look
        // alike for the seven locales.
        SCOPED_TRACE(languageTag(sample.locale).toStdString());
        EXPECT_EQ(strings.locale(), sample.name);
        // Two different values, 3 and 10, would show parameters that were swapped.
        EXPECT_EQ(plain(strings.progressPage.total.count(3, 10)), sample.progressCount);
        // This needs no plain(): the Arabic text for one file holds no value, so there are no
        // marks to remove.
        EXPECT_EQ(strings.receivePage.subTitle(1), sample.oneFile);
        EXPECT_EQ(plain(strings.receivePage.subTitle(5)), sample.fiveFiles);
        EXPECT_TRUE(strings.receivePage.subTitle(0).contains(u'0'));  // 0 takes the other form
    }
}

TEST(LocaleSamples, KeysATableLacksShowEnglish) {
    // Built without the shared rule, since English has its own. Its texts are the expected values
    // for the fallback, so no English wording is repeated here.
    const Strings en{AppLocale::en};
    struct Case {
        AppLocale locale;
        // A plain function pointer is enough because the lambdas below capture nothing. The same
        // reader runs on the locale's root and on the English one.
        QString (*read)(const Strings&);
    };
    const Case cases[] = {
        {AppLocale::jaJp, [](const Strings& s) { return s.appName(); }},
        {AppLocale::jaJp, [](const Strings& s) { return s.general.availabilityZoneHint(); }},
        {AppLocale::koKr, [](const Strings& s) { return s.sendTab.placeItems(); }},
        {AppLocale::koKr, [](const Strings& s) { return s.general.medium(); }},
        {AppLocale::ruRu, [](const Strings& s) { return s.general.accessKeyHint(); }},
        {AppLocale::zhCn, [](const Strings& s) { return s.general.medium(); }},
        {AppLocale::zhCn, [](const Strings& s) { return s.general.httpLogs(); }},
        // The traditional-Chinese tables lack only the alias words, which stay English on purpose.
        {AppLocale::zhHk, [](const Strings& s) { return s.aliasGenerator.combination(u"Cunning"_s, u"Mango"_s); }},
        {AppLocale::zhHk, [](const Strings& s) { return s.aliasGenerator.adjectives().join(u' '); }},
        {AppLocale::zhTw, [](const Strings& s) { return s.aliasGenerator.fruits().join(u' '); }},
        {AppLocale::zhCn, [](const Strings& s) { return s.general.clear(); }},
        {AppLocale::ar, [](const Strings& s) { return s.general.windowTitle(u"Cunning Mango"_s); }},
    };
    for (const auto& [locale, read] : cases) {
        // The left side goes through plain() for the Arabic row, where the English title stands in
        // but its alias is still isolated; the English root adds no marks. The temporary root from
        // rootOf lasts until the whole statement is done, and the reader returns a QString of its
        // own.
        EXPECT_EQ(plain(read(rootOf(locale))), read(en)) << languageTag(locale).toStdString();
    }
}

TEST(LocaleSamples, ValuesKeepTheirOwnOrderInsideRightToLeftTexts) {
    // Each value is isolated in Arabic (also where English stands in for a missing text), so
    // "190.9 MB" is not shown as "MB 190.9"; left-to-right texts join values as they are.
    const Strings ar = rootOf(AppLocale::ar);
    // The marks go around the value and not around "Quillmoss - ": U+200F marks right-to-left
    // direction, U+2068 opens the isolate and U+2069 closes it. This title has no Arabic text, so
    // the row also covers the fallback.
    EXPECT_EQ(ar.general.windowTitle(u"Cunning Mango"_s), u"Quillmoss - \u200F\u2068Cunning Mango\u2069"_s);
    // endsWith leaves the translated label open and checks that number and unit sit together in a
    // single isolate.
    EXPECT_TRUE(ar.sendTab.selection.size(u"190.9 MB"_s).endsWith(u"\u2068190.9 MB\u2069"_s));
    EXPECT_TRUE(ar.receivePage.subTitle(5).contains(u"\u20685\u2069"_s));
    for (const AppLocale locale : {AppLocale::en, AppLocale::jaJp, AppLocale::zhCn}) {
        const Strings strings = rootOf(locale);
        EXPECT_FALSE(strings.sendTab.selection.size(u"190.9 MB"_s).contains(QChar(0x2068)));
        EXPECT_FALSE(strings.receivePage.subTitle(5).contains(QChar(0x2068)));
    }
}

TEST(LocaleSamples, TranslatedTextsDifferFromEnglishWhereTheTableDefinesThem) {
    const Strings en{AppLocale::en};
    for (const AppLocale locale : AppLocaleUtils::locales) {
        // English would be compared with itself and fail every EXPECT_NE below.
        if (locale == AppLocale::en) continue;
        const Strings strings = rootOf(locale);
        SCOPED_TRACE(languageTag(locale).toStdString());
        EXPECT_NE(strings.general.cancel(), en.general.cancel());
        EXPECT_NE(strings.dialogs.cancelSession.title(), en.dialogs.cancelSession.title());
        EXPECT_NE(strings.webSharePage.openLink(2), en.webSharePage.openLink(2));
        // The raw text can be searched for one digit, since marks go around a value and do not
        // split it.
        EXPECT_TRUE(strings.general.uploadFiles(7).contains(u"7"_s));
        // Arabic needs plain() here: its marks stand between the space and the number, so " 53317"
        // would not be found in the raw text. The search also fails if the port is grouped, as in
        // 53,317.
        EXPECT_TRUE(plain(strings.troubleshootPage.firewall.solution(53317)).contains(u" 53317"_s));
    }
}

TEST(LocaleSamples, LinkedKeysShowTheirTargetsText) {
    // English takes part too, because a link is compared with its target inside one root and not
    // with another table.
    for (const AppLocale locale : AppLocaleUtils::locales) {
        const Strings s = rootOf(locale);
        SCOPED_TRACE(languageTag(locale).toStdString());
        // No wording is written down here: both sides come from the same root, so a target may be
        // retranslated freely as long as its link follows it.
        EXPECT_EQ(s.tray.open(), s.general.open());
        EXPECT_EQ(s.web.waiting(), s.sendPage.waiting());
        EXPECT_EQ(s.dialogs.errorDialog.title(), s.general.error());
        EXPECT_EQ(s.receiveOptionsPage.destination(), s.settingsTab.receive.destination());
        EXPECT_EQ(s.aboutPage.title(), s.general.aboutQuillmoss());
    }
}

TEST(LocaleSamples, TextsGivenVerbatimPerLocale) {
    // Exact texts, with their punctuation and spacing. Each row builds a temporary root and keeps
    // just the QString it returns, so nothing refers to that root afterwards.
    const std::pair<QString, QString> cases[] = {
        {rootOf(AppLocale::zhHk).webSharePage.title(), u"透過連結分享"_s},
        {rootOf(AppLocale::zhHk).progressPage.total.title.sending(u"-"_s), u"剩餘時間：-"_s},
        {rootOf(AppLocale::zhHk).webSharePage.pendingRequests(2), u"仍有 2 個請求未處理"_s},
        {rootOf(AppLocale::zhHk).settingsTab.general.languageOptions.system(), u"跟隨系統"_s},
        {rootOf(AppLocale::zhTw).dialogs.cannotOpenFile.content(u"/a"_s),
         u"無法開啟「/a」。這個檔案是否已被移動、重新命名或刪除？"_s},
        {rootOf(AppLocale::zhCn).general.securityDebugging(), u"Security Debugging"_s},
        {rootOf(AppLocale::zhCn).general.myDeviceTitle(u"PC"_s), u"我的设备 -PC"_s},
        {rootOf(AppLocale::ruRu).progressPage.total.speed(u"5 КБ"_s), u"Скорость: 5 КБ/с"_s},
        {rootOf(AppLocale::jaJp).dialogs.fileNameInput.original(u"a.txt"_s), u"元の名前：a.txt"_s},
        {rootOf(AppLocale::koKr).dialogs.cannotOpenFile.content(u"/a"_s),
         u"\"/a\" 파일을 열 수 없습니다. 파일이 이동되었거나 이름이 바뀌었거나 삭제되었나요?"_s},
        {rootOf(AppLocale::ar).general.accessKeyHint(), u"مفتاح الوصول"_s},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(LocaleSamples, NoticesOfTheCoreReadInChineseAsTheProductWroteThem) {
    // Counts and limits are joined in plain, without grouping, inside the product's own punctuation.
    const Strings zh = rootOf(AppLocale::zhCn);
    // The port limit must read 65535 and not 65,535. The corner brackets around 3 come from the
    // table's text, as the caller passes the bare count.
    const std::pair<QString, QString> cases[] = {
        {zh.inputChecks.portRange(1024, 65535), u"端口必须在1024到65535之间"_s},
        {zh.clipboardSync.started(3), u"发起剪贴板同步到「3」个设备"_s},
        {zh.clipboardSync.requestTitle(u"alice"_s), u"alice 请求剪贴板自动同步"_s},
        {zh.cloudMessages.synced(2), u"同步了2条消息"_s},
        {zh.cloudMessages.loadedLocal(1), u"成功加载到1条本地数据"_s},
        {zh.driveScreens.cannotReadFolder(u"/a"_s), u"无法读取目录：/a，可能路径不存在，或者网络异常"_s},
        {zh.settingsScreens.about.noAutoUpdate(), u"linux不支持自动升级"_s},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(LocaleSamples, AliasWordLists) {
    const Strings en{AppLocale::en};
    // These four locales have words of their own but keep the English lengths, 38 and 26, so an
    // index that is valid for the English lists is valid here too.
    for (const AppLocale locale : {AppLocale::ar, AppLocale::jaJp, AppLocale::koKr, AppLocale::ruRu}) {
        const Strings s = rootOf(locale);
        SCOPED_TRACE(languageTag(locale).toStdString());
        EXPECT_EQ(s.aliasGenerator.adjectives().size(), 38);
        EXPECT_EQ(s.aliasGenerator.fruits().size(), 26);
        // The lists differ as soon as one word does, so this catches a list that fell back to
        // English as a whole, not a single word left untranslated.
        EXPECT_NE(s.aliasGenerator.fruits(), en.aliasGenerator.fruits());
        // Letters in place of words show the bare pattern: adjective, one space, fruit.
        EXPECT_EQ(s.aliasGenerator.combination(u"a"_s, u"b"_s), u"a b"_s);
    }
    // Here the fallback has to deliver complete lists in the same order, hence the comparison of
    // whole lists and not of sizes.
    for (const AppLocale locale : {AppLocale::zhCn, AppLocale::zhHk, AppLocale::zhTw}) {
        const Strings s = rootOf(locale);
        EXPECT_EQ(s.aliasGenerator.adjectives(), en.aliasGenerator.adjectives());
        EXPECT_EQ(s.aliasGenerator.fruits(), en.aliasGenerator.fruits());
    }
    // Index 12 is Mango in the English list as well; a word inserted before it in one table alone
    // would shift the lists against each other.
    EXPECT_EQ(rootOf(AppLocale::jaJp).aliasGenerator.fruits().at(12), u"マンゴー"_s);
}

}  // namespace
}  // namespace qm
