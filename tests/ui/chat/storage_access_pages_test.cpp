/*
 * Drives the storage configuration screens against an in-memory backend: the list of
 * configurations, the form for one of them and the settings entry that names the current one. A
 * test fills the fake's fields, builds a page from its services(), triggers an action and runs
 * settle() so that the answers reach the page before anything is checked. The fake's callbacks
 * write what they were asked into the same object, and its one refuse flag turns the answers into
 * failures.
 */
#include "ui/chat/file_helper_settings_page.h"
#include "ui/chat/storage_access_pages.h"

#include "core/account/account_api.h"
#include "core/account/user_config_provider.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "core/backend/kvo_api.h"
#include "support/locale_fit.h"
#include "ui/chat/chat_setting_page.h"
#include "ui/chat/settings_section.h"

#include <QLabel>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

namespace qm {
namespace {

// The backend's storage configurations as the screens see them, answered at once.
class StorageBackend {
public:
    // The callbacks capture this and read the fields when called, so a test may change refuse or
    // configs after building a page. The backend must stay in place and outlive the pages made
    // from it. Two calls give separate structs over the same state.
    StorageAccessServices services() {
        StorageAccessServices s;
        s.list = [this] { return ready(RespOf<std::vector<StorageAccessConfig>>{answer(), configs}); };
        s.current = [this] {
            return ready(RespOf<std::optional<StorageAccessConfig>>{answer(), current});
        };
        // The call is noted before refuse is looked at, so a refused switch appears in calls too,
        // while current keeps its old value. An id that is not in configs also leaves current
        // alone, but is answered with success.
        s.setCurrent = [this](qint64 id) {
            calls << QStringLiteral("set %1").arg(id);
            if (refuse) return ready(answer());
            for (const StorageAccessConfig& c : configs) {
                if (c.id == id) current = c;
            }
            return ready(answer());
        };
        // Only records what was sent, even when refusing: configs does not grow, so a later list
        // answer is unchanged. Updates land in the same vector.
        s.create = [this](const StorageAccessConfig& c) {
            sent.push_back(c);
            return ready(answer());
        };
        s.update = [this](const StorageAccessConfig& c) {
            sent.push_back(c);
            return ready(answer());
        };
        // Deleting leaves configs and current as they are; a test sees it only through calls.
        s.remove = [this](qint64 id) {
            calls << QStringLiteral("delete %1").arg(id);
            return ready(answer());
        };
        s.config = config.get();
        s.toast = [this](const QString& text) { toasts << text; };
        // Takes ownership of the raw page. It lives until the backend is destroyed, since pop only
        // notes that it was called and deletes nothing.
        s.push = [this](QWidget* page, const QString& title) {
            pages.emplace_back(page);
            calls << QStringLiteral("push ") + title;
        };
        s.pop = [this] { calls << QStringLiteral("pop"); };
        return s;
    }
    // The word "denied" is what the failure toasts are expected to end with.
    Resp answer() const { return refuse ? Resp{500, QStringLiteral("denied"), {}} : Resp{}; }

    // The order of these three matters: accountApi is built from api, and config from accountApi.
    KvoApi api{KvoApiServices{}};
    AccountApi accountApi{api, AccountApiServices{}};
    std::unique_ptr<UserConfigProvider> config = std::make_unique<UserConfigProvider>(accountApi, [](const QString&) {});
    std::vector<StorageAccessConfig> configs;
    std::optional<StorageAccessConfig> current;
    bool refuse = false;
    std::vector<StorageAccessConfig> sent;
    QStringList calls;
    QStringList toasts;
    // Declared last so that it is destroyed first: pushed pages go while config, to which they
    // were given a pointer, still exists.
    std::vector<std::unique_ptr<QWidget>> pages;
};

// Delivers the answers, which arrive through the event loop.
void settle() {
    // Handling one answer can lead to a further request whose answer is posted in turn, so one
    // round may not be enough. The count is fixed and nothing here waits for time to pass.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The texts are derived from the id, so a test can tell entries apart: id 5 gives AK5, SECRET5 and
// bucket5. The type is passed through unchecked, which lets a test store a kind that does not
// exist.
StorageAccessConfig stored(qint64 id, const QString& type) {
    StorageAccessConfig c;
    c.id = id;
    c.type = type;
    c.accessKey = QStringLiteral("AK%1").arg(id);
    c.secretKey = QStringLiteral("SECRET%1").arg(id);
    c.bucketName = QStringLiteral("bucket%1").arg(id);
    c.serverUrl = QStringLiteral("http://127.0.0.1:9000");
    return c;
}

TEST(StorageAccessPagesTest, WithoutConfigurationsTheAddAndDocumentationButtonsShowAndNothingIsChosen) {
    StorageBackend backend;
    StorageAccessManagerPage page(backend.services(), {});
    page.fetch();
    settle();
    // The page is never shown, so isVisible() would be false for its children; isVisibleTo() tells
    // whether the child would appear along with the page.
    EXPECT_TRUE(page.emptyActions()->isVisibleTo(&page));
    EXPECT_TRUE(page.radios().empty());
    EXPECT_FALSE(page.currentId());
}

// The documentation is the deployment's web site's: shown with its address, or not at all.
TEST(StorageAccessPagesTest, TheDocumentationButtonNamesTheDeploymentsSiteAndIsHiddenWithoutOne) {
    StorageBackend backend;
    QStringList opened;
    // A copy is changed here, so the services fetched again further down have no usage page.
    StorageAccessServices withSite = backend.services();
    withSite.usagePage = QUrl(QStringLiteral("https://docs.example.org/usage.html"));
    withSite.openUrl = [&opened](const QUrl& page) { opened << page.toString(); };
    StorageAccessManagerPage page(withSite, {});
    page.fetch();
    settle();
    auto* docs = page.findChild<QPushButton*>(QStringLiteral("viewConfigDoc"));
    ASSERT_NE(docs, nullptr);
    EXPECT_TRUE(docs->isVisibleTo(&page));
    EXPECT_TRUE(docs->text().startsWith(t().general.viewConfigDoc()));
    // The label is checked for the site alone; the click below must open the full address of the
    // page.
    EXPECT_TRUE(docs->text().contains(QStringLiteral("https://docs.example.org"))) << docs->text().toStdString();
    docs->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://docs.example.org/usage.html")});

    StorageAccessManagerPage withoutSite(backend.services(), {});
    withoutSite.fetch();
    settle();
    EXPECT_FALSE(withoutSite.findChild<QPushButton*>(QStringLiteral("viewConfigDoc"))->isVisibleTo(&withoutSite));
}

TEST(StorageAccessPagesTest, ASwitchShowsOnlyAfterTheBackendTookIt) {
    StorageBackend backend;
    backend.configs = {stored(1, QStringLiteral("s3")), stored(2, QStringLiteral("minio"))};
    backend.current = backend.configs[0];
    int changes = 0;
    StorageAccessManagerPage page(backend.services(), [&changes] { ++changes; });
    page.fetch();
    settle();
    ASSERT_EQ(page.radios().size(), 2u);
    EXPECT_TRUE(page.radios()[0]->isChecked());
    // The spoken name joins the kind's display name and the bucket: minio with id 2 ends in
    // bucket2.
    EXPECT_EQ(page.radios()[1]->accessibleName(), QStringLiteral("Private MinIO server-bucket2"));

    backend.refuse = true;
    page.switchTo(backend.configs[1]);
    settle();
    // After the refusal the id is still 1, and the change callback has not run.
    EXPECT_EQ(page.currentId(), 1);
    EXPECT_TRUE(backend.toasts.contains(t().general.switchSettingFailed() + QStringLiteral("denied")));
    EXPECT_EQ(changes, 0);

    backend.refuse = false;
    page.switchTo(backend.configs[1]);
    settle();
    EXPECT_EQ(page.currentId(), 2);
    EXPECT_TRUE(page.radios()[1]->isChecked());
    // A successful switch reaches the user configuration as well as the radio button, and the
    // callback has run once over both attempts.
    EXPECT_EQ(backend.config->state().storageAccessConfigId, 2);
    EXPECT_EQ(changes, 1);
}

TEST(StorageAccessPagesTest, ANewConfigurationStartsAsBitfulAndTheKindsFillOrEmptyTheEndpoint) {
    StorageBackend backend;
    StorageAccessSettingsPage page(backend.services(), std::nullopt, {});
    EXPECT_EQ(page.title(), t().general.addNewStorageConfig());
    EXPECT_EQ(page.provider(), FileProvider::bitful());
    EXPECT_EQ(page.serverField()->text(), QString::fromLatin1(StorageAccessSettingsPage::kBitfulEndpoint));
    EXPECT_EQ(page.regionField()->text(), QStringLiteral("cn-east-1"));
    // Without a stored configuration there is nothing to delete, so the button is not created at
    // all.
    EXPECT_EQ(page.deleteButton(), nullptr);
    EXPECT_EQ(page.secretKeyField()->echoMode(), QLineEdit::Password);
    page.chooseProvider(FileProvider::minio());
    EXPECT_TRUE(page.serverField()->text().isEmpty());
    EXPECT_TRUE(page.regionField()->text().isEmpty());
    page.chooseProvider(FileProvider::s3());
    // Both fields are already empty from the minio step, so this shows that s3 fills nothing in.
    EXPECT_TRUE(page.serverField()->text().isEmpty()) << "s3 changes neither";
    page.chooseProvider(FileProvider::bitful());
    EXPECT_EQ(page.regionField()->text(), QStringLiteral("cn-east-1"));
}

TEST(StorageAccessPagesTest, TheSecretKeyIsSentOnlyWhenItWasChanged) {
    struct Case {
        const char* name;
        std::optional<QString> storedSecret;
        std::optional<QString> typed;  // none: untouched
        // What the update must carry; none means the secret is left out of it.
        std::optional<QString> sent;
    };
    // The last case shows that the typed text is compared with the stored one: SECRET typed over
    // SECRET counts as untouched.
    const std::vector<Case> cases = {
        {"untouched", QStringLiteral("SECRET"), std::nullopt, std::nullopt},
        {"untouched null", std::nullopt, std::nullopt, std::nullopt},
        {"changed", QStringLiteral("SECRET"), QStringLiteral("NEW"), QStringLiteral("NEW")},
        {"typed back to the same", QStringLiteral("SECRET"), QStringLiteral("SECRET"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageBackend backend;
        StorageAccessConfig config = stored(5, QStringLiteral("unknown-kind"));
        // Replaces the SECRET5 that stored() made, including with no secret at all.
        config.secretKey = c.storedSecret;
        int saved = 0;
        StorageAccessSettingsPage page(backend.services(), config, [&saved] { ++saved; });
        EXPECT_EQ(page.provider(), FileProvider::s3()) << "an unknown kind is edited as s3";
        EXPECT_EQ(page.title(), QStringLiteral("Edit: Standard S3-bucket5"));
        if (c.typed) page.secretKeyField()->setText(*c.typed);
        page.save();
        settle();
    settle();
        ASSERT_EQ(backend.sent.size(), 1u);
        EXPECT_EQ(backend.sent[0].secretKey, c.sent);
        EXPECT_EQ(backend.sent[0].id, 5);
        EXPECT_EQ(saved, 1);
        EXPECT_TRUE(backend.toasts.contains(t().general.saveSuccess()));
    }
}

TEST(StorageAccessPagesTest, AFailedSaveStaysWithTheMessageAndAFailedDeleteIsSilent) {
    StorageBackend backend;
    backend.refuse = true;
    int saved = 0;
    StorageAccessSettingsPage page(backend.services(), stored(5, QStringLiteral("s3")), [&saved] { ++saved; });
    page.save();
    settle();
    EXPECT_EQ(backend.toasts, QStringList{t().general.saveFailed() + QStringLiteral("denied")});
    page.remove();
    settle();
    // Still the one toast from the failed save, so the refused delete added none.
    EXPECT_EQ(backend.toasts.size(), 1);
    EXPECT_FALSE(backend.calls.contains(QStringLiteral("pop")));
    EXPECT_EQ(saved, 0);
    backend.refuse = false;
    page.remove();
    settle();
    EXPECT_TRUE(backend.calls.contains(QStringLiteral("delete 5")));
    EXPECT_TRUE(backend.calls.contains(QStringLiteral("pop")));
    // The callback given for saving also runs after a successful delete.
    EXPECT_EQ(saved, 1);
}

TEST(StorageAccessPagesTest, TheSettingsEntryShowsTheCurrentConfigurationAfterASwitch) {
    StorageBackend backend;
    backend.configs = {stored(1, QStringLiteral("bitful"))};
    FileHelperSettingsPage settings(backend.services());
    settings.fetchCurrent();
    settle();
    // A configuration exists but none is current, so the entry still asks the user to configure
    // one.
    EXPECT_EQ(settings.storageEntry()->subtitleLabel()->text(), t().general.pleaseConfigureS3Storage());
    settings.openStorageManager();
    ASSERT_EQ(backend.pages.size(), 1u);
    auto* manager = dynamic_cast<StorageAccessManagerPage*>(backend.pages[0].get());
    ASSERT_NE(manager, nullptr);
    // The fake push only keeps the page and does not show it, so the test asks for the list
    // itself.
    manager->fetch();
    settle();
    manager->switchTo(backend.configs[0]);
    settle();
    // The settings page is not fetched again by the test; the switch in the manager page has to
    // update it.
    EXPECT_EQ(settings.storageEntry()->subtitleLabel()->text(), QStringLiteral("Bitiful-bucket1"));
    EXPECT_FALSE(settings.storageEntry()->subtitleLabel()->text().contains(QStringLiteral("SECRET")));
}

TEST(StorageAccessPagesTest, TheSettingsScreenShowsAndSpeaksTheWindowsLanguage) {
    LocaleSettings& locales = LocaleSettings::instance();
    const std::pair<AppLocale, QString> cases[] = {
        {AppLocale::en, QStringLiteral("Storage access settings")},
        {AppLocale::zhCn, QStringLiteral("存储访问设置")},
        {AppLocale::ar, QStringLiteral("إعدادات الوصول إلى التخزين")},
    };
    for (const auto& [locale, spoken] : cases) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        locales.setLocale(locale);
        StorageBackend backend;
        // Built after the locale is set, and never fetched, so the description is the one for no
        // configuration.
        const FileHelperSettingsPage settings(backend.services());
        EXPECT_EQ(settings.storageEntry()->titleLabel()->text(), spoken);
        EXPECT_EQ(settings.storageEntry()->accessibleName(), spoken);
        EXPECT_EQ(settings.storageEntry()->accessibleDescription(), t().general.pleaseConfigureS3Storage());
        EXPECT_EQ(settings.autoDownloadSwitch()->accessibleName(), t().settingsScreens.autoDownload());
        EXPECT_EQ(settings.autoDownloadSwitch()->accessibleDescription(), t().settingsScreens.autoDownloadHint());
    }
    // The locale is shared by the whole process; other tests compare against English texts such as
    // "Edit: Standard S3-bucket5".
    locales.setLocale(AppLocale::en);
}

// No text of the file helper's settings and of the storage pages is cut off in any language, at
// the default window and the smallest.
TEST(StorageAccessPagesTest, EveryLocalesTextsFitTheirRoom) {
    StorageBackend backend;
    backend.configs = {stored(1, QStringLiteral("bitful")), stored(2, QStringLiteral("aws"))};
    backend.current = backend.configs[0];
    test::expectTextsFitInEveryLocale(
        {test::windowCase("file helper settings", [&] { return std::make_unique<FileHelperSettingsPage>(backend.services()); }),
         {"storage list",
          [&](QSize window, const test::FitCheck& check) {
              // This case builds its own page because the rows exist only after the list was
              // fetched and answered, which must happen before the texts are measured.
              StorageAccessManagerPage page(backend.services(), {});
              page.fetch();
              settle();
              page.resize(window);
              check(page);
          }},
         test::windowCase("new storage", [&] { return std::make_unique<StorageAccessSettingsPage>(backend.services(), std::nullopt, [] {}); }),
         test::windowCase("storage edited",
                          [&] { return std::make_unique<StorageAccessSettingsPage>(backend.services(), backend.configs[1], [] {}); })},
        {kDefaultWindowSize, kMinimumWindowSize});
}

}  // namespace
}  // namespace qm

