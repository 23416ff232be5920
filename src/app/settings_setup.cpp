/*
 * Fills the service structs that the settings, about, device, account and debug pages work with,
 * and opens those pages on the navigator. The pages reach back only through closures, many of
 * which hold `this`, so this object has to outlive the pages and services it hands out. Services a
 * page can do without are left unset when the container cannot make them; a missing required one
 * ends in an error or in no page. Pages opened here, and those opened through the `push` closures,
 * go through the private push, which settles who deletes them.
 */
#include "app/settings_setup.h"

#include "app/app_container.h"
#include "app/connections_setup.h"
#include "app/deployment_pages.h"
#include "core/account/account_notifier.h"
#include "core/account/app_update_provider.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/foundation/build_number.h"
#include "core/foundation/deployment_settings.h"
#include "core/foundation/logger.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "core/lan/lan_logs.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/scan_facade.h"
#include "core/lan/security_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/settings/settings_notifier.h"
#include "ui/dialogs/open_folder.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/picker/kvo_file_picker.h"
#include "ui/settings/about_pages.h"
#include "ui/settings/mine_tab.h"
#include "ui/settings/troubleshoot_page.h"
#include "ui/shell/shell_navigator.h"
#include "ui/theme/snack_bar.h"
#include "ui/views/toast.h"
#include "ui/window/auto_start.h"
#include "ui/window/system_context_menus.h"

#include <QDate>
#include <QDesktopServices>

namespace qm {
namespace {

const Logger settingsSetupLog(QStringLiteral("SettingsScreens"));

// A page that cannot be opened is only logged; the user is told nothing and the caller gets no
// result.
void openInBrowser(const QUrl& page) {
    if (!QDesktopServices::openUrl(page)) settingsSetupLog.warning(QStringLiteral("cannot open ") + page.toString());
}

}  // namespace

SettingsScreens::SettingsScreens(AppContainer& container, std::function<ShellNavigator*()> navigator)
    : container_(container), navigator_(std::move(navigator)) {}

// The navigator is asked for at each call, since it can change or be absent between calls. Without
// one nobody takes over the widgets, so both are deleted here; a null `action` is fine to delete.
// Callers must not touch `page` or `action` afterwards.
void SettingsScreens::push(QWidget* page, const PageTitle& title, QWidget* action) {
    if (ShellNavigator* shown = navigator_()) {
        shown->push(page, title, action);
    } else {
        delete page;
        delete action;
    }
}

// Only the settings are required. The closures look up the container's services when they are
// called, not when this struct is built.
Result<SettingsScreenServices> SettingsScreens::settingsServices() {
    const Result<SettingsNotifier*> settings = container_.settings();
    if (!settings) return settings.error();
    SettingsScreenServices services;
    services.settings = settings.value();
    services.appUpdate = &container_.appUpdate();
    // A server that cannot be made leaves this field as the struct sets it, and the settings tab
    // still opens.
    if (const Result<ServerNotifier*> server = container_.server(); server) services.server = server.value();
    // Read afresh at each call, so a changed alias shows at the next one; empty when the device
    // information is not available.
    services.ownAlias = [this] {
        const Result<DerivedNotifier<Device>*> self = container_.deviceFullInfo();
        return self ? self.value()->state().alias : QString();
    };
    services.push = [this](QWidget* page, const PageTitle& title) { push(page, title); };
    services.pickDirectory = PickerDialogs::desktop().pickDirectory;
    services.initAutoStart = [](bool launchAtStartup) { return initAutoStart(launchAtStartup); };
    services.registerContextMenus = [] { return SystemContextMenus::registerMenus(); };
    services.setClipboardWatching = [this](bool watching) { container_.clipboard().setWatching(watching); };
    // An empty optional stands for no chosen language and goes back to the device's own.
    services.applyLocale = [](std::optional<AppLocale> locale) {
        LocaleSettings& locales = LocaleSettings::instance();
        if (locale) locales.setLocale(*locale);
        else locales.useDeviceLocale();
    };
    services.showEncryptionDisabledNotice = [](QWidget* context) { EncryptionDisabledNotice::open(context); };
    services.toast = [](QWidget* anchor, const QString& text) { showToast(anchor, text); };
    services.snackbar = [](QWidget* anchor, const QString& text) { showSnackBar(anchor, text); };
    services.openAboutSettings = [this] { openAboutSettings(); };
    return services;
}

AboutScreenServices SettingsScreens::aboutServices() {
    AboutScreenServices services;
    services.appUpdate = &container_.appUpdate();
    services.version = versionText(QStringLiteral(QUILLMOSS_VERSION), buildNumber());
    // Three outcomes: a name that is set is copied, one that is not set gives an empty optional,
    // and only a failed read is logged. The about page opens in all three.
    if (const Result<std::optional<QString>> owner = readOptionalDeploymentValue(kOwnerName); owner) {
        services.ownerName = *owner;
    } else {
        settingsSetupLog.warning(QStringLiteral("the owner's name cannot be read"), owner.error().message);
    }
    // A function rather than a number, so the year is that of the moment it is asked for.
    services.currentYear = [] { return QDate::currentDate().year(); };
    services.webSite = deploymentWebSite();
    // Built from `webSite`, so that field has to be filled first.
    services.homePage = webSitePage(services.webSite, QStringLiteral("/index.html"));
    services.push = [this](QWidget* page, const PageTitle& title) { push(page, title); };
    services.openUrl = openInBrowser;
    services.toast = [](QWidget* anchor, const QString& text) { showToast(anchor, text); };
    // The hooks are copied as they are now. Services built before setAccountPageHooks is called
    // keep the earlier, possibly empty ones.
    services.openPrivacy = account_.openPrivacy;
    services.openUserAgreement = account_.openUserAgreement;
    services.openDebug = [this] { openDebug(); };
    services.openAppLogs = [this] { openAppLogs(); };
    return services;
}

// Serves both the debug page and the log page. It cannot fail: without a security notifier that
// field stays unset, and openDebug checks it before making its page.
DebugScreenServices SettingsScreens::debugServices() {
    DebugScreenServices services;
    services.appArguments = container_.appArguments();
    services.discoveryLogs = &container_.discoveryLogs();
    services.httpLogs = &container_.httpLogs();
    if (const Result<SecurityNotifier*> security = container_.security(); security) services.security = security.value();
    // Looks the notifier up at each announcement and does nothing when it cannot be made.
    services.announce = [this] {
        if (const Result<NearbyDevicesNotifier*> nearby = container_.nearbyDevices(); nearby) nearby.value()->startMulticastScan();
    };
    // A running server still offers the old certificate: restart it under the new one.
    services.identityReplaced = [this] {
        const Result<ServerNotifier*> server = container_.server();
        // An empty state means that no server is running, so there is nothing to restart, and
        // replacing the identity must not start one.
        if (!server || !server.value()->state()) return;
        if (const Status restarted = container_.restartServerFromSettings(); !restarted.ok()) {
            settingsSetupLog.warning(QStringLiteral("the server did not restart with the new identity"), restarted.error().message);
        }
    };
    services.logFiles = []() -> Result<std::vector<LogFile>> { return LoggerManager::instance().getAllLogs(); };
    services.openFolder = [](const QString& fileName, const QString& folder) { openFolder(fileName, folder); };
    services.push = [this](QWidget* page, const PageTitle& title) { push(page, title); };
    services.toast = [](QWidget* anchor, const QString& text) { showToast(anchor, text); };
    return services;
}

// Settings and device information are required, and their errors are returned. The server and the
// scan are optional.
Result<DeviceScreenServices> SettingsScreens::deviceServices() {
    const Result<SettingsNotifier*> settings = container_.settings();
    if (!settings) return settings.error();
    const Result<DerivedNotifier<Device>*> self = container_.deviceFullInfo();
    if (!self) return self.error();
    DeviceScreenServices services;
    services.settings = settings.value();
    services.network = &container_.networkState();
    services.self = self.value();
    if (const Result<ServerNotifier*> server = container_.server(); server) services.server = server.value();
    // Without a scan facade the function stays empty, so it has to be tested before it is called.
    if (const Result<ScanFacade*> scan = container_.scan(); scan) {
        services.startSmartScan = [scanner = scan.value()] { scanner->startSmartScan(); };
    }
    services.push = [this](QWidget* page, const PageTitle& title) { push(page, title); };
    services.popToRoot = [this] {
        if (ShellNavigator* shown = navigator_()) shown->popToRoot();
    };
    // The toast is anchored on the navigator rather than on a page, so the text is dropped while
    // there is none.
    services.toast = [this](const QString& text) {
        if (ShellNavigator* shown = navigator_()) showToast(shown, text);
    };
    return services;
}

void SettingsScreens::openTroubleshoot() {
    TroubleshootServices services;
    // The page opens even when the settings fail, with this field left unset.
    if (const Result<SettingsNotifier*> settings = container_.settings(); settings) services.settings = settings.value();
    // The title is passed as a function, so the translation is looked up when the title is asked
    // for and not fixed at the push.
    push(new TroubleshootPage(std::move(services)), [] { return t().troubleshootPage.title(); });
}

// Cannot fail: without an account notifier `user` stays unset. The account hooks are copied as
// they stand, so they should be installed before this is called.
MineServices SettingsScreens::mineServices() {
    MineServices services;
    if (const Result<AccountNotifier*> account = container_.account(); account) services.user = account.value();
    services.userHeadImage = account_.userHeadImage;
    services.openUserInfo = account_.openUserInfo;
    services.openLogin = account_.openLogin;
    services.openDeviceInfo = [this] { openDeviceInfo(); };
    return services;
}

void SettingsScreens::openMine() { push(new MineTab(mineServices()), [] { return t().general.mine(); }); }

// The services are made before the page, so a failure is logged and leaves no widget to clean up.
void SettingsScreens::openDeviceInfo() {
    Result<DeviceScreenServices> services = deviceServices();
    if (!services) {
        settingsSetupLog.warning(QStringLiteral("the device information is not available"), services.error().message);
        return;
    }
    push(new DeviceInfoPage(std::move(services).value()), [] { return t().general.deviceInfo(); });
}

void SettingsScreens::openAboutSettings() {
    auto* page = new AboutSettingsPage(aboutServices());
    // The bar action is made from the page before push runs, because push deletes the page when
    // there is no navigator.
    push(page, [] { return t().general.about(); }, page->makeBarAction());
}

void SettingsScreens::openDebug() {
    DebugScreenServices services = debugServices();
    // The debug page is made only with a security notifier; without one the request ends here,
    // with no page and no log line.
    if (!services.security) return;
    // Here the title is a text worked out once, at the push.
    push(new DebugPage(std::move(services)), t().general.debug());
}

void SettingsScreens::openAppLogs() { push(new AppLogsPage(debugServices()), t().general.appLogs()); }

}  // namespace qm
