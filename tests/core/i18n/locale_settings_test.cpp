/*
 * Exercises the choice of the current locale and what follows from a change: which Strings root is
 * handed out, which dependents are called, and when a root is replaced for new plural rules. Most
 * tests use a LocaleSettings of their own with a made-up list of device locales, changed through a
 * LocaleChange event sent to the application object, so a QCoreApplication must exist. A
 * TranslationProvider built on those settings passes the new root to its watchers, and
 * Translations::of reaches that provider without being given it.
 */
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace qm {
namespace {
using namespace Qt::StringLiterals;

class LocaleSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        // The lambda reads the member when it is called, so a test changes the device's answer
        // just by assigning to device.
        settings.setDeviceLocaleSource([this] { return device; });
    }

    // What the system does when its locales change.
    void deviceChangesTo(QList<QLocale> locales) {
        // The list is replaced before the event goes out, because the event makes following
        // settings read it again. sendEvent delivers before it returns, so the event can live on
        // the stack and a test can check the result at once.
        device = std::move(locales);
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }

    // Declared before settings and so destroyed after it: the source lambda held by settings reads
    // this list.
    QList<QLocale> device{QLocale(u"ja-JP"_s)};
    LocaleSettings settings;
};

TEST_F(LocaleSettingsTest, StartsInEnglishNotFollowingTheDevice) {
    // The device offers ja-JP here, but it has no say until useDeviceLocale is called.
    EXPECT_EQ(settings.currentLocale(), AppLocale::en);
    EXPECT_FALSE(settings.followsDevice());
}

TEST_F(LocaleSettingsTest, SettingOperationsChooseLocaleAndFollowFlag) {
    EXPECT_EQ(settings.useDeviceLocale(), AppLocale::jaJp);
    EXPECT_TRUE(settings.followsDevice());
    EXPECT_EQ(settings.setLocaleRaw(u"zh-CN"), AppLocale::zhCn);
    EXPECT_FALSE(settings.followsDevice());
    // Following is turned on again so that the next check proves that setLocale turns it off.
    settings.useDeviceLocale();
    EXPECT_EQ(settings.setLocale(AppLocale::ruRu), AppLocale::ruRu);
    EXPECT_FALSE(settings.followsDevice());
    EXPECT_EQ(settings.setLocaleRaw(u"ZH-cn"), AppLocale::en);
    device.clear();
    EXPECT_EQ(settings.useDeviceLocale(), AppLocale::en);  // a device without locales
    EXPECT_TRUE(settings.followsDevice());
}

TEST_F(LocaleSettingsTest, DeviceChangesApplyOnlyWhileFollowingTheDevice) {
    TranslationProvider provider(settings);
    settings.setLocale(AppLocale::koKr);
    deviceChangesTo({QLocale(u"ru-RU"_s)});
    EXPECT_EQ(settings.currentLocale(), AppLocale::koKr);  // chosen explicitly: unchanged

    // The event that changed nothing still left ru-RU in the device list, so this call finds
    // Russian without another event.
    settings.useDeviceLocale();
    EXPECT_EQ(settings.currentLocale(), AppLocale::ruRu);
    deviceChangesTo({QLocale(u"zh-Hant-HK"_s), QLocale(u"en-US"_s)});
    EXPECT_EQ(settings.currentLocale(), AppLocale::zhHk);
    // Addresses are compared: the provider must hand out the very root that settings keeps for the
    // locale, not an equal copy.
    EXPECT_EQ(&provider.translations(), &settings.translations(AppLocale::zhHk));
    EXPECT_TRUE(settings.followsDevice());
    deviceChangesTo({});
    EXPECT_EQ(settings.currentLocale(), AppLocale::en);
    EXPECT_TRUE(settings.followsDevice());
}

TEST_F(LocaleSettingsTest, ProviderRebuildsDependentsOnlyForOtherTranslations) {
    TranslationProvider provider(settings);
    // Held by pointer so that the test can destroy the dependent while the provider still lives.
    auto screen = std::make_unique<QObject>();
    std::vector<AppLocale> rebuilt;
    provider.watch(screen.get(), [&](const Strings& s) { rebuilt.push_back(s.meta().locale()); });

    settings.setLocale(AppLocale::ar);
    settings.setLocale(AppLocale::ar);  // already current: nothing is rebuilt
    settings.setLocaleRaw(u"zh-TW");
    // Three calls after watch() give two entries: watch() itself does not run the callback, and
    // the second Arabic call is no change.
    EXPECT_EQ(rebuilt, (std::vector<AppLocale>{AppLocale::ar, AppLocale::zhTw}));
    EXPECT_EQ(&provider.translations(), &settings.translations(AppLocale::zhTw));

    // Choosing the current locale through the device still turns following on.
    device = {QLocale(u"zh-Hant-TW"_s)};
    settings.useDeviceLocale();
    EXPECT_EQ(rebuilt.size(), 2u);
    EXPECT_TRUE(settings.followsDevice());

    screen.reset();  // a dependent that is gone is not called
    settings.setLocale(AppLocale::en);
    EXPECT_EQ(rebuilt.size(), 2u);
}

TEST_F(LocaleSettingsTest, TranslationsOfNeedsALiveProvider) {
    // Without a provider, of() returns an error for the caller to check instead of a root.
    QObject screen;
    const Result<const Strings*> none = Translations::of(&screen, [](const Strings&) {});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, u"Please wrap your app with \"TranslationProvider\"."_s);

    TranslationProvider provider(settings);
    int rebuilds = 0;
    const Result<const Strings*> published = Translations::of(&screen, [&](const Strings&) { ++rebuilds; });
    ASSERT_TRUE(published.ok());
    EXPECT_EQ(*published, &settings.translations(AppLocale::en));
    settings.setLocale(AppLocale::koKr);
    // One change, one call: registering through of() does not run the callback by itself.
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(LocaleSettingsTest, PluralSetUpRebuildsTheRootsOfOtherLocales) {
    const Strings& englishBefore = settings.translations(AppLocale::en);
    const Strings& japaneseBefore = settings.translations(AppLocale::jaJp);
    EXPECT_FALSE(japaneseBefore.meta().cardinalResolver());
    registerPluralRules(settings);

    EXPECT_EQ(&settings.translations(AppLocale::en), &englishBefore);  // English keeps its built-in rule
    const Strings& japanese = settings.translations(AppLocale::jaJp);
    // Registering the rules replaces the root, so a root or section fetched earlier is not the one
    // in use afterwards.
    EXPECT_NE(&japanese, &japaneseBefore);
    EXPECT_NE(&japanese.dialogs, &japaneseBefore.dialogs);  // new sections with the new root
    EXPECT_EQ(&japanese.dialogs, &settings.translations(AppLocale::jaJp).dialogs);  // made once per root
    for (const AppLocale locale : AppLocaleUtils::locales) {
        EXPECT_EQ(bool(settings.translations(locale).meta().cardinalResolver()), locale != AppLocale::en);
        EXPECT_EQ(settings.translations(locale).meta().locale(), locale);
    }
}

TEST_F(LocaleSettingsTest, ResolverChoosesThePluralForm) {
    // This resolver picks the one form whatever the count. The Russian one form holds no number,
    // so subTitle(7) reads exactly like subTitle(1).
    settings.setPluralResolver(AppLocale::ruRu, [](qint64, const PluralForms& forms) { return *forms.one; }, {});
    const Strings& russian = settings.translations(AppLocale::ruRu);
    EXPECT_EQ(russian.receivePage.subTitle(7), settings.translations(AppLocale::ruRu).receivePage.subTitle(1));
}

// Runs without the fixture because t() follows LocaleSettings::instance() and not a test's own
// object. It ends in English, so the shared locale is not left in Japanese for later tests.
TEST(GlobalTranslations, FollowTheCurrentLocaleOfTheProgram) {
    LocaleSettings& settings = LocaleSettings::instance();
    settings.setLocale(AppLocale::jaJp);
    EXPECT_EQ(&t(), &settings.translations(AppLocale::jaJp));
    settings.setLocale(AppLocale::en);
    EXPECT_EQ(t().dialogs.cancelSession.title(), u"Cancel Transfer"_s);
}

}  // namespace
}  // namespace qm
