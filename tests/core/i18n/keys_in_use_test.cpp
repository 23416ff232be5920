// The texts other parts of the program read by name: that they compile is most of the check; here
// they must also hold the English texts those parts show.
#include "core/i18n/asset_picker_texts.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"

#include <gtest/gtest.h>

namespace qm {
namespace {
using namespace Qt::StringLiterals;

// t() reads one LocaleSettings shared by the whole process, so the locale is set to English before
// a test and put back after it. MediaPickerAsksTheCurrentLocale ends in Russian; without TearDown
// a later test that reads t() could start from there.
class KeysInUse : public testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

TEST_F(KeysInUse, ShellPickerFileKindsPermissionAndWebTexts) {
    // The left side is read while this array is built, after SetUp has chosen English. "File" and
    // "Text" are listed twice because two separate keys hold them.
    const std::pair<QString, QString> cases[] = {
        {t().appName(), u"Quillmoss"_s},
        {t().tray.open(), u"Open"_s},
        {t().tray.close(), u"Quit Quillmoss"_s},
        {t().sendTab.picker.file(), u"File"_s},
        {t().sendTab.picker.folder(), u"Folder"_s},
        {t().sendTab.picker.media(), u"Media"_s},
        {t().sendTab.picker.text(), u"Text"_s},
        {t().sendTab.picker.app(), u"App"_s},
        {t().sendTab.picker.clipboard(), u"Clipboard"_s},
        {t().general.video(), u"Video"_s},
        {t().general.images(), u"Images"_s},
        {t().general.videos(), u"Videos"_s},
        {t().general.text(), u"Text"_s},
        {t().general.file(), u"File"_s},
        {t().general.allow(), u"Allowed"_s},
        {t().general.notAllow(), u"Not allowed"_s},
        {t().web.waiting(), u"Waiting..."_s},
        {t().web.rejected(), u"Rejected"_s},
        {t().web.files(), u"Files"_s},
        {t().web.fileName(), u"Name"_s},
        {t().web.size(), u"Size"_s},
        {t().general.system(), u"System"_s},
        {t().general.language(), u"Language"_s},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows the whole list of wrong
    // texts.
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST_F(KeysInUse, RandomAliasIsAnAdjectiveASpaceAndAFruit) {
    const QStringList adjectives = t().aliasGenerator.adjectives();
    const QStringList fruits = t().aliasGenerator.fruits();
    // Indexes count from zero, so this takes the ninth adjective and the thirteenth fruit;
    // reordering either list changes the expected alias.
    const QString alias = t().aliasGenerator.combination(adjectives.at(8), fruits.at(12));
    EXPECT_EQ(alias, u"Cunning Mango"_s);
    // 988 is 38 adjectives times 26 fruits.
    EXPECT_EQ(adjectives.size() * fruits.size(), 988);
}

TEST_F(KeysInUse, MediaPickerAsksTheCurrentLocale) {
    // One delegate lives through the locale changes below, so a text it had kept from its
    // construction would fail the later checks.
    const TranslatedAssetPickerTextDelegate texts;
    EXPECT_EQ(texts.languageCode(), u"en"_s);
    EXPECT_EQ(texts.confirm(), u"Confirm"_s);
    EXPECT_EQ(texts.emptyList(), u"Clear List"_s);
    EXPECT_EQ(texts.sUnitAssetCountLabel(), u"Items"_s);
    const std::pair<AssetPickerTextDelegate::AssetKind, QString> kinds[] = {
        {AssetPickerTextDelegate::AssetKind::other, u"Other Media"_s},
        {AssetPickerTextDelegate::AssetKind::image, u"Images"_s},
        {AssetPickerTextDelegate::AssetKind::video, u"Videos"_s},
        {AssetPickerTextDelegate::AssetKind::audio, u"Audio"_s},
    };
    for (const auto& [kind, label] : kinds) EXPECT_EQ(texts.typeLabel(kind), label);

    // The three Chinese locales share the language code zh, since the country is no part of it.
    for (const AppLocale locale : {AppLocale::zhCn, AppLocale::zhHk, AppLocale::zhTw}) {
        LocaleSettings::instance().setLocale(locale);
        EXPECT_EQ(texts.languageCode(), u"zh"_s);
        EXPECT_EQ(texts.confirm(), t().assetPicker.confirm());  // read anew, from the new locale
    }
    LocaleSettings::instance().setLocale(AppLocale::ruRu);
    EXPECT_EQ(texts.languageCode(), u"ru"_s);
}

TEST(MediaPickerDuration, MinutesAndSecondsWithTwoDigitsEach) {
    // Minutes do not roll over into hours: 75 is 1 * 60 + 15 and gives 01:15, 3599 gives 59:59 and
    // 6000 gives 100:00, so two digits are a minimum width and not a limit.
    const std::pair<int, QString> cases[] = {
        {0, u"00:00"_s}, {5, u"00:05"_s}, {59, u"00:59"_s}, {60, u"01:00"_s},
        {75, u"01:15"_s}, {3599, u"59:59"_s}, {6000, u"100:00"_s},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(AssetPickerTextDelegate::durationIndicator(std::chrono::seconds(seconds)), text) << seconds;
    }
}

}  // namespace
}  // namespace qm
