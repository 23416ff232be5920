#include "core/foundation/start_notices.h"
#include "core/settings/persistence_keys.h"
#include "settings_fixture.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <variant>

namespace qm {
namespace {

using test::SettingsTest;
using Value = std::variant<bool, int, QString, std::optional<QString>, std::optional<bool>, ColorMode, ThemeMode,
                           SendMode, std::optional<DeviceType>, std::optional<AppLocale>>;

class PersistenceServiceTest : public SettingsTest {};

TEST_F(PersistenceServiceTest, FirstStartSeedsVersionShowTokenIdentityAndColour) {
    const auto service = open();
    ASSERT_TRUE(service);

    const nlohmann::json prefs = readJson(preferencesPath());
    EXPECT_EQ(prefs.at("pn_version"), 1);
    EXPECT_EQ(prefs.at("pn_color"), "blue");
    const QUuid token(service->getShowToken());
    EXPECT_FALSE(token.isNull());
    EXPECT_EQ(token.version(), QUuid::Random);
    EXPECT_EQ(QString::fromStdString(prefs.at("pn_show_token").get<std::string>()), service->getShowToken());

    const StoredSecurityContext context = service->getSecurityContext();
    EXPECT_TRUE(context.privateKey.startsWith(QStringLiteral("-----BEGIN RSA PRIVATE KEY-----")));
    EXPECT_EQ(context.certificateHash, calculateHashOfCertificate(context.certificate));

    // Nothing else is written: every other key reads as its default.
    EXPECT_EQ(prefs.size(), 3u) << prefs.dump();
}

TEST_F(PersistenceServiceTest, SecondInitializeChangesNothing) {
    QString token;
    StoredSecurityContext context;
    {
        const auto first = open();
        ASSERT_TRUE(first);
        token = first->getShowToken();
        context = first->getSecurityContext();
    }
    const QByteArray prefsBefore = readFile(preferencesPath());
    const QByteArray secretsBefore = readFile(secretsPath());
    const QDateTime writtenBefore = QFileInfo(preferencesPath()).lastModified();

    const auto second = open();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getShowToken(), token);
    EXPECT_EQ(second->getSecurityContext(), context);
    EXPECT_EQ(readFile(preferencesPath()), prefsBefore);
    EXPECT_EQ(readFile(secretsPath()), secretsBefore);
    EXPECT_EQ(QFileInfo(preferencesPath()).lastModified(), writtenBefore);
}

TEST_F(PersistenceServiceTest, EveryAbsentKeyReadsItsDefault) {
    qunsetenv("XDG_SESSION_TYPE");
    const auto service = open();
    ASSERT_TRUE(service);
    const PersistenceService& s = *service;

    const std::vector<std::tuple<const char*, std::function<Value()>, Value>> cases = {
        {"pn_color", [&] { return s.getColorMode(); }, ColorMode::blue},
        {"pn_theme", [&] { return s.getTheme(); }, ThemeMode::system},
        {"pn_locale", [&] { return s.getLocale(); }, std::optional<AppLocale>{}},
        {"pn_alias", [&] { return s.getAlias(); }, std::optional<QString>{}},
        {"pn_port", [&] { return s.getPort(); }, 53317},
        {"pn_https", [&] { return s.isHttps(); }, false},
        {"pn_multicast_group", [&] { return s.getMulticastGroup(); }, QStringLiteral("224.0.0.167")},
        {"pn_destination", [&] { return s.getDestination(); }, std::optional<QString>{}},
        {"pn_save_to_gallery", [&] { return s.isSaveToGallery(); }, false},
        {"pn_save_to_history", [&] { return s.isSaveToHistory(); }, true},
        {"pn_quick_save", [&] { return s.isQuickSave(); }, false},
        {"pn_minimize_to_tray", [&] { return s.isMinimizeToTray(); }, true},
        {"pn_launch_at_startup", [&] { return s.isLaunchAtStartup(); }, false},
        {"pn_auto_start_launch_minimized", [&] { return s.isAutoStartLaunchMinimized(); }, false},
        {"pn_send_mode", [&] { return s.getSendMode(); }, SendMode::single},
        {"pn_save_window_placement", [&] { return s.getSaveWindowPlacement(); }, true},
        {"pn_enable_animations", [&] { return s.getEnableAnimations(); }, true},
        {"pn_device_type", [&] { return s.getDeviceType(); }, std::optional<DeviceType>{}},
        {"pn_device_model", [&] { return s.getDeviceModel(); }, std::optional<QString>{}},
        {"pn_auto_accept_connect", [&] { return s.isAutoAcceptConnect(); }, false},
        {"pn_account_open", [&] { return s.isAccountOpen(); }, true},
        {"pn_auto_sync_clipboard", [&] { return s.autoSyncClipboard(); }, false},
        {"pn_open_system_context_menus", [&] { return s.isSystemContextMenusOpened(); }, true},
        {"pn_agreement", [&] { return s.isAgreement(); }, std::optional<bool>{}},
        {"pn_is_agreed_camera_permission", [&] { return s.isCameraPermissionAgreed(); }, false},
    };
    for (const auto& [key, read, expected] : cases) {
        EXPECT_TRUE(read() == expected) << key;
    }
    const WindowDimensions dimensions = s.getWindowLastDimensions();
    EXPECT_FALSE(dimensions.size);
    EXPECT_FALSE(dimensions.position);
}

// What an enumerated or typed key reads when the file holds a given value.
TEST_F(PersistenceServiceTest, StoredValuesAreReadByNameAndUnknownOnesFallBack) {
    writeFile(preferencesPath(), R"({
        "pn_color": "violet", "pn_theme": "sepia", "pn_send_mode": "link", "pn_device_type": "toaster",
        "pn_locale": "zh-TW", "pn_port": "53318", "pn_https": 1, "pn_device_model": "Model X"})");
    const auto service = open();
    ASSERT_TRUE(service);
    const PersistenceService& s = *service;

    const std::vector<std::tuple<const char*, std::function<Value()>, Value>> cases = {
        {"unknown colour", [&] { return s.getColorMode(); }, ColorMode::blue},
        {"unknown theme", [&] { return s.getTheme(); }, ThemeMode::system},
        {"send mode by name", [&] { return s.getSendMode(); }, SendMode::link},
        {"unknown device type", [&] { return s.getDeviceType(); }, std::optional<DeviceType>{}},
        {"locale by tag", [&] { return s.getLocale(); }, std::optional<AppLocale>{AppLocale::zhTw}},
        {"port of the wrong type", [&] { return s.getPort(); }, 53317},
        {"flag of the wrong type", [&] { return s.isHttps(); }, false},
        {"model as stored", [&] { return s.getDeviceModel(); }, std::optional<QString>{QStringLiteral("Model X")}},
    };
    for (const auto& [name, read, expected] : cases) {
        EXPECT_TRUE(read() == expected) << name;
    }
}

TEST_F(PersistenceServiceTest, LocaleIsReadOnlyFromAnExactLanguageTag) {
    const std::pair<const char*, std::optional<AppLocale>> cases[] = {
        {"en", AppLocale::en},   {"ja-JP", AppLocale::jaJp}, {"zh-HK", AppLocale::zhHk},
        {"zh_CN", std::nullopt}, {"ja", std::nullopt},       {"fr", std::nullopt},
    };
    for (const auto& [tag, expected] : cases) {
        writeFile(preferencesPath(), QByteArray::fromStdString(nlohmann::json{{"pn_locale", tag}}.dump()));
        const auto service = open();
        ASSERT_TRUE(service);
        EXPECT_EQ(service->getLocale(), expected) << tag;
    }
}

TEST_F(PersistenceServiceTest, SettersSurviveARestart) {
    {
        const auto service = open();
        ASSERT_TRUE(service);
        PersistenceService& s = *service;
        for (const Status& status : {
                 s.setColorMode(ColorMode::teal), s.setTheme(ThemeMode::dark), s.setLocale(AppLocale::jaJp),
                 s.setAlias(QStringLiteral("Desk")), s.setPort(53318), s.setHttps(true),
                 s.setMulticastGroup(QStringLiteral("224.0.0.168")), s.setDestination(QStringLiteral("/data/in")),
                 s.setSaveToGallery(true), s.setQuickSave(true), s.setMinimizeToTray(false),
                 s.setLaunchAtStartup(true), s.setAutoStartLaunchMinimized(true), s.setSaveWindowPlacement(false),
                 s.setEnableAnimations(false), s.setAutoSyncClipboard(true), s.setAgreement(),
                 s.setCameraPermissionAgreed(), s.setWindowOffsetX(10.5), s.setWindowOffsetY(-20),
                 s.setWindowWidth(800), s.setWindowHeight(600.25)}) {
            EXPECT_TRUE(status.ok());
        }
    }
    const auto service = open();
    ASSERT_TRUE(service);
    const PersistenceService& s = *service;
    const std::vector<std::tuple<const char*, std::function<Value()>, Value>> cases = {
        {"colour", [&] { return s.getColorMode(); }, ColorMode::teal},
        {"theme", [&] { return s.getTheme(); }, ThemeMode::dark},
        {"locale", [&] { return s.getLocale(); }, std::optional<AppLocale>{AppLocale::jaJp}},
        {"alias", [&] { return s.getAlias(); }, std::optional<QString>{QStringLiteral("Desk")}},
        {"port", [&] { return s.getPort(); }, 53318},
        {"https", [&] { return s.isHttps(); }, true},
        {"group", [&] { return s.getMulticastGroup(); }, QStringLiteral("224.0.0.168")},
        {"destination", [&] { return s.getDestination(); }, std::optional<QString>{QStringLiteral("/data/in")}},
        {"gallery", [&] { return s.isSaveToGallery(); }, true},
        {"quick save", [&] { return s.isQuickSave(); }, true},
        {"tray", [&] { return s.isMinimizeToTray(); }, false},
        {"launch", [&] { return s.isLaunchAtStartup(); }, true},
        {"launch minimised", [&] { return s.isAutoStartLaunchMinimized(); }, true},
        {"window placement", [&] { return s.getSaveWindowPlacement(); }, false},
        {"animations", [&] { return s.getEnableAnimations(); }, false},
        {"clipboard", [&] { return s.autoSyncClipboard(); }, true},
        {"agreement", [&] { return s.isAgreement(); }, std::optional<bool>{true}},
        {"camera", [&] { return s.isCameraPermissionAgreed(); }, true},
    };
    for (const auto& [name, read, expected] : cases) {
        EXPECT_TRUE(read() == expected) << name;
    }
    const WindowDimensions dimensions = s.getWindowLastDimensions();
    EXPECT_EQ(dimensions.size, QSizeF(800, 600.25));
    EXPECT_EQ(dimensions.position, QPointF(10.5, -20));
    EXPECT_EQ(readJson(preferencesPath()).at("pn_locale"), "ja-JP");
}

TEST_F(PersistenceServiceTest, WindowSizeAndPositionNeedBothOfTheirValues) {
    const auto service = open();
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->setWindowWidth(800).ok());
    ASSERT_TRUE(service->setWindowOffsetY(5).ok());
    const WindowDimensions dimensions = service->getWindowLastDimensions();
    EXPECT_FALSE(dimensions.size);
    EXPECT_FALSE(dimensions.position);
}

TEST_F(PersistenceServiceTest, ClearingAnOptionalValueRemovesItsKey) {
    const auto service = open();
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->setDestination(QStringLiteral("/tmp/in")).ok());
    ASSERT_TRUE(service->setLocale(AppLocale::koKr).ok());

    ASSERT_TRUE(service->setDestination(std::nullopt).ok());
    ASSERT_TRUE(service->setLocale(std::nullopt).ok());
    EXPECT_FALSE(service->getDestination());
    EXPECT_FALSE(service->getLocale());
    const nlohmann::json prefs = readJson(preferencesPath());
    for (const char* key : {"pn_destination", "pn_locale"}) EXPECT_FALSE(prefs.contains(key)) << key;
}

TEST_F(PersistenceServiceTest, InitializeAppliesTheStoredLanguageOrFollowsTheDevice) {
    struct Case {
        const char* name;
        const char* file;
        QString appliedTag;  // empty: follows the device
    };
    const Case cases[] = {
        {"no language stored", "{}", QString()},
        {"language stored", R"({"pn_locale": "ru-RU"})", QStringLiteral("ru-RU")},
    };
    for (const Case& c : cases) {
        writeFile(preferencesPath(), c.file);
        QString applied;
        bool followsDevice = false;
        PersistenceSetup setup = fileSecrets();
        setup.setLocaleRaw = [&](const QString& tag) { applied = tag; };
        setup.useDeviceLocale = [&] { followsDevice = true; };
        ASSERT_TRUE(open(setup)) << c.name;
        EXPECT_EQ(applied, c.appliedTag) << c.name;
        EXPECT_EQ(followsDevice, c.appliedTag.isEmpty()) << c.name;
    }
}

TEST_F(PersistenceServiceTest, WaylandSessionNeverSavesWindowPlacement) {
    const auto service = open();
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->setSaveWindowPlacement(true).ok());
    const std::pair<const char*, bool> sessions[] = {{"wayland", false}, {"x11", true}, {"", true}};
    for (const auto& [session, expected] : sessions) {
        qputenv("XDG_SESSION_TYPE", session);
        EXPECT_EQ(service->getSaveWindowPlacement(), expected) << session;
    }
    qunsetenv("XDG_SESSION_TYPE");
}

TEST_F(PersistenceServiceTest, ClipboardSyncSwitchIsToldOnceStored) {
    std::vector<bool> told;
    const auto service = open();
    ASSERT_TRUE(service);
    service->setAutoSyncClipboardChanged([&](bool on) { told.push_back(on); });
    ASSERT_TRUE(service->setAutoSyncClipboard(true).ok());
    ASSERT_TRUE(service->setAutoSyncClipboard(false).ok());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    // A failed write changes nothing, so nobody is told.
    breakPreferenceFile();
    EXPECT_FALSE(service->setAutoSyncClipboard(true).ok());
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(PersistenceServiceTest, DamagedFileIsLoggedAndReadsAsDefaults) {
    for (const QByteArray& damaged : {QByteArray("{\"pn_port\": 5"), QByteArray("[1, 2]"), QByteArray("\xff\xfe")}) {
        writeFile(preferencesPath(), damaged);
        const auto service = open();
        ASSERT_TRUE(service) << damaged.toStdString();
        EXPECT_EQ(service->getPort(), 53317);
        EXPECT_TRUE(logged(QStringLiteral("corrupted settings file")));
        EXPECT_TRUE(readJson(preferencesPath()).is_object());
    }
}

// The secrets hold the TLS identity and the sign-in: a damaged file costs both, and the user is told.
TEST_F(PersistenceServiceTest, ADamagedSecretsFileGivesANewIdentityAndTellsTheUser) {
    StoredSecurityContext before;
    {
        const auto first = open();
        ASSERT_TRUE(first);
        before = first->getSecurityContext();
    }
    (void)takeStartNotices();
    const auto intact = open();
    EXPECT_TRUE(takeStartNotices().empty()) << "an intact file says nothing";

    writeFile(secretsPath(), QByteArray("{\"pn_security_context\": "));
    const auto service = open();
    ASSERT_TRUE(service);
    EXPECT_NE(service->getSecurityContext().certificateHash, before.certificateHash);
    EXPECT_EQ(takeStartNotices(), std::vector<StartNotice>{StartNotice::identityRenewed});
}

TEST_F(PersistenceServiceTest, DamagedFileIsKeptBesideWithTheTimeInItsName) {
    const QList<QByteArray> damaged = {QByteArray("{\"pn_port\": 5"), QByteArray("[1, 2]"), QByteArray("\xff\xfe")};
    for (const QByteArray& bytes : damaged) {
        writeFile(preferencesPath(), bytes);
        ASSERT_TRUE(open());
    }
    // Three starts within a second or two: each damaged file keeps a name of its own.
    const QStringList kept = QDir(appSupportDir()).entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 3) << kept.join(u' ').toStdString();
    QList<QByteArray> contents;
    for (const QString& name : kept) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^preferences\\.json\\.damaged-\\d{8}-\\d{6}(-\\d+)?$")).match(name).hasMatch())
            << name.toStdString();
        contents << readFile(appSupportDir() + u'/' + name);
        EXPECT_TRUE(logged(name)) << name.toStdString();
    }
    std::sort(contents.begin(), contents.end());
    QList<QByteArray> expected = damaged;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

TEST_F(PersistenceServiceTest, WritesReplaceTheFileWholeAndReportFailure) {
    const auto service = open();
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->setPort(40000).ok());
    // No temporary file is left beside the store.
    EXPECT_EQ(QDir(appSupportDir()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("preferences.json"), QStringLiteral("secrets.json")}));

    const QString path = preferencesPath();
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".kept")));
    breakPreferenceFile();
    const Status failed = service->setPort(40001);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().message.contains(path)) << failed.error().message.toStdString();
    EXPECT_EQ(readJson(path + QStringLiteral(".kept")).at("pn_port"), 40000);
}

// The preferences belong to the application thread: a getter or setter called from another
// thread stops the program naming it, whether it reads the file, the secrets or the devices.
TEST_F(PersistenceServiceTest, DeathOfACallFromAnotherThreadNamesTheCall) {
    if (!QM_CHECKS_APP_THREAD) GTEST_SKIP() << "a release build checks nothing";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto service = open();
    ASSERT_TRUE(service);
    const struct {
        const char* function;
        std::function<void(PersistenceService&)> call;
    } calls[] = {
        {"getAlias", [](PersistenceService& s) { s.getAlias(); }},
        {"isHttps", [](PersistenceService& s) { s.isHttps(); }},
        {"setPort", [](PersistenceService& s) { static_cast<void>(s.setPort(40000)); }},
        {"getSP", [](PersistenceService& s) { s.getSP(); }},
        {"getSecurityContext", [](PersistenceService& s) { s.getSecurityContext(); }},
        {"setDevice", [](PersistenceService& s) { static_cast<void>(s.setDevice(Device{})); }},
    };
    for (const auto& [function, call] : calls) {
        SCOPED_TRACE(function);
        EXPECT_DEATH(std::thread([&] { call(*service); }).join(),
                     std::string("PersistenceService::") + function + "\\(.*was called off the application thread");
    }
}

}  // namespace
}  // namespace qm
