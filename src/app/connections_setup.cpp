/*
 * Gathers what the connections tab needs into one ConnectionsServices: pointers to the container's
 * parts, callbacks, and makers of the pages the tab opens. services() works in stages, so without
 * an account or drives the rest is still filled in, while a missing LAN part ends it early with
 * what it has so far. The scan, the device list and the two sets of message services are built
 * once and owned here. Callbacks hold this object or its parts by bare pointer, so it has to
 * outlive whatever uses them.
 */
#include "app/connections_setup.h"

#include "app/app_container.h"
#include "app/chat_setup.h"
#include "app/deployment_pages.h"
#include "app/drive_setup.h"
#include "app/file_helper_setup.h"
#include "core/account/account_notifier.h"
#include "core/account/app_update_provider.h"
#include "core/account/user_config_provider.h"
#include "core/backend/kvo_api.h"
#include "core/cloud/cloud_device_provider.h"
#include "core/cloud/unify_message_provider.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/foundation/logger.h"
#include "core/foundation/platform.h"
#include "core/i18n/translations.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/scan_facade.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "ui/chat/chat_message_services.h"
#include "ui/chat/cloud_message_services.h"
#include "ui/connections/file_helper_list_item.h"
#include "ui/connections/lan_device_list_services.h"
#include "ui/dialogs/delete_msg_alert_dialog.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/drive/pan_manager_page.h"
#include "ui/drive/pan_ops.h"
#include "ui/drive/user_pan_list_item.h"
#include "ui/shell/placeholder_page.h"
#include "ui/shell/shell_navigator.h"

#include <QDesktopServices>

namespace qm {
namespace {

const Logger connectionsSetupLog(QStringLiteral("ConnectionsSetup"));

}  // namespace

ConnectionsSetup::ConnectionsSetup(AppContainer& container, PCUIStateNotifier& pcUIState,
                                   std::function<ShellNavigator*()> navigator,
                                   std::function<void(const QString&)> setWindowTitle)
    : container_(container),
      pcUIState_(pcUIState),
      navigator_(std::move(navigator)),
      setWindowTitle_(std::move(setWindowTitle)) {}

// Defaulted here, where the headers of the scan, the device list and the message services are
// included, so that their owners see complete types when deleting them.
ConnectionsSetup::~ConnectionsSetup() = default;

void ConnectionsSetup::push(QWidget* page, const QString& title) {
    // Takes over the page in either case: without a navigator it is deleted at once, so a caller
    // must not touch it afterwards.
    if (ShellNavigator* shown = navigator_()) shown->push(page, title);
    else delete page;
}

void ConnectionsSetup::pushPlaceholder(IconKind icon, std::function<QString()> title) {
    // The title is read before the function is moved into the page; after the move it could no
    // longer be called.
    const QString shown = title();
    push(new PlaceholderPage(icon, std::move(title)), shown);
}

ChatNavigation ConnectionsSetup::chatNavigation() {
    ChatNavigation navigation;
    navigation.navigator = navigator_;
    // Copied as it stands now, so a handler set later reaches only navigations built after it. The
    // pending files handler below is looked up when it is called instead.
    navigation.openWebShare = openWebShare_;
    navigation.openSelectedFiles = [this] {
        if (openPendingFiles_) openPendingFiles_();
    };
    navigation.openChatSettings = [this](const Device& peer) {
        // The device list exists only once services() has got past its LAN check; until then there
        // are no settings to open. A page that cannot be made is likewise passed over.
        if (!deviceList_) return;
        if (QWidget* page = makeChatSettingPage(container_, peer, chatNavigation(), *deviceList_)) {
            push(page, t().general.chatInfo());
        }
    };
    navigation.openLogin = [this] { (void)container_.openLoginPage(); };
    return navigation;
}

const ChatMessageServices* ConnectionsSetup::messageServices(const ChatNavigation& navigation) {
    // Built on the first call that succeeds, with that call's navigation; later calls get the same
    // object and their argument goes unused. A failure yields null and is tried again next time.
    if (!messages_) {
        Result<ChatMessageServices> built = chatMessageServices(container_, navigation);
        if (built) messages_ = std::make_unique<ChatMessageServices>(std::move(built).value());
    }
    return messages_.get();
}

DriveScreenServices ConnectionsSetup::driveServices() {
    // The result is taken without a check: services() installs the drive callbacks that come here
    // only after panState() has given a value.
    DriveScreenServices services = driveScreenServices(container_, navigator_).value();
    services.pcUIState = &pcUIState_;
    services.pushPage = [this](QWidget* page, const QString& title) { push(page, title); };
    services.popPage = [this] {
        if (ShellNavigator* shown = navigator_()) shown->pop();
    };
    services.openPendingFiles = [this] {
        if (openPendingFiles_) openPendingFiles_();
    };
    services.openWebShare = [this] {
        if (openWebShare_) openWebShare_(container_.selectedSendingFiles().state());
    };
    services.showNoFiles = [this](QWidget* context) {
        // open() returns at once, so the dialog cannot live on the stack; WA_DeleteOnClose frees
        // it when it is closed.
        auto* sheet = new NoFilesDialog([this] {
            if (ShellNavigator* shown = navigator_()) shown->popToRoot();
        }, context);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    };
    return services;
}

ConnectionsServices ConnectionsSetup::services() {
    ConnectionsServices services;
    services.pcUIState = &pcUIState_;
    services.desktop = checkPlatformIsDesktop();
    services.network = &container_.networkState();
    services.setWindowTitle = setWindowTitle_;
    services.openUrl = [](const QUrl& page) {
        if (!QDesktopServices::openUrl(page)) connectionsSetupLog.warning(QStringLiteral("cannot open ") + page.toString());
    };
    services.webSite = deploymentWebSite();

    ConnectionsPages& pages = services.pages;
    pages.push = [this](QWidget* page, const QString& title) { push(page, title); };
    pages.openTroubleshoot = [this] {
        // The handler is looked up when the user asks, so one set after services() still works,
        // and a placeholder page stands in while there is none. The mine and pending files entries
        // do the same.
        if (openTroubleshoot_) openTroubleshoot_();
        else pushPlaceholder(IconKind::questionMark, [] { return t().general.troubleshoot(); });
    };
    pages.openLogin = [this] { (void)container_.openLoginPage(); };
    services.header.openMine = [this] {
        if (openMine_) openMine_();
        else pushPlaceholder(IconKind::person, [] { return t().general.mine(); });
    };
    services.header.openLogin = pages.openLogin;
    // Copied now, unlike the handlers around it, so it has to be set before services() is called.
    services.header.userHeadImage = userHeadImage_;
    services.header.pendingFiles = &container_.selectedSendingFiles();
    services.setClipboardListener = [this] { container_.clipboard().setListener(); };
    services.mobile.clipboardSyncEnabled = [this] {
        // Settings that cannot be had read as sync switched off.
        const Result<SettingsNotifier*> settings = container_.settings();
        return settings && settings.value()->state().autoSyncClipboard;
    };
    services.mobile.sendClipboardNow = [this] { container_.clipboard().handleClipboardChangeEvent(true); };
    services.mobile.appUpdate = &container_.appUpdate();
    const Result<AccountNotifier*> account = container_.account();
    const Result<CloudDeviceProvider*> cloudDevices = container_.cloudDevices();
    // Account and device list are set together or not at all, so the tab does not show a user
    // without the means to list that user's devices.
    if (account && cloudDevices) {
        services.user = account.value();
        services.header.user = account.value();
        services.cloudDevices = cloudDevices.value();
    } else {
        connectionsSetupLog.warning(QStringLiteral("the account is not available; the tab reads as signed out"));
    }
    if (const Result<UserConfigProvider*> config = container_.userConfig(); config) {
        services.fetchUserConfig = [provider = config.value()] { provider->fetchUserConfig(); };
    }
    services.header.openPendingFiles = [this] {
        if (openPendingFiles_) openPendingFiles_();
        else pushPlaceholder(IconKind::inbox, [] { return t().general.pendingFilesBox(); });
    };

    if (const Result<PanStateNotifier*> panState = container_.panState(); panState) {
        PanStateNotifier* drives = panState.value();
        services.drives.changes = drives;
        services.drives.drives = [drives] { return drives->drives(); };
        services.drives.fetchPanList = [drives] { drives->fetchPanList(); };
        // The tile is made without a parent, so its ownership passes to the caller. Its services
        // are built anew for each tile.
        services.drives.makeTile = [this](const UserPanInfoRef& drive, std::optional<QColor> highlight) -> QWidget* {
            return new UserPanListItem(driveServices(), drive, highlight);
        };
        pages.panManagerPage = [this](const UserPanInfoRef& drive) -> QWidget* { return new PanManagerPage(driveServices(), drive); };
        pages.openDriveEditor = [this] { createOrEditPanDialog(driveServices()); };
    }

    const Result<DerivedNotifier<Device>*> self = container_.deviceFullInfo();
    const Result<ServerNotifier*> server = container_.server();
    const Result<MulticastService*> multicast = container_.multicast();
    const Result<NearbyDevicesNotifier*> nearby = container_.nearbyDevices();
    const Result<SettingsNotifier*> settings = container_.settings();
    // All five are needed. Returning here leaves the device list, the scan and the chat and file
    // helper page makers unset, so anything that must work without the LAN layer belongs above
    // this check.
    if (!self || !server || !multicast || !nearby || !settings) {
        connectionsSetupLog.warning(QStringLiteral("the LAN layer is not available; the connections list stays empty"));
        return services;
    }
    if (const Result<DerivedNotifier<bool>*> animations = container_.animation(); animations) {
        services.animations = animations.value();
    }
    services.self = self.value();
    services.server = server.value();
    services.nearby = nearby.value();
    MulticastService* service = multicast.value();
    services.isConnect = [service](const Device& device, std::function<void(bool)> done) {
        service->isConnect(device, true, std::move(done));
    };
    services.connect = connectThrough(*service, *self.value());
    // Kept across calls of services(), so one scan is shared. It reads the settings and the local
    // addresses through functions and so works with their current state, not with that of the
    // first call.
    if (!scan_) {
        SettingsNotifier* settingsNotifier = settings.value();
        NetworkStateNotifier* network = &container_.networkState();
        scan_ = std::make_unique<ScanFacade>(
            *nearby.value(), [settingsNotifier] { return settingsNotifier->state(); },
            [network] { return network->state().localIps; });
    }
    // The scan names this device by its TLS identity's fingerprint: it waits for the secrets.
    services.startSmartScan = [this, scan = scan_.get(), store = container_.persistence().value()] {
        // The bare pointer stays good while this object lives, because scan_ is not replaced once
        // made.
        store->whenSecretsLoaded(&scanWaits_, [scan] { scan->startSmartScan(); });
    };
    // Also made only once, with the parts at hand on that first call. If the account or the
    // conversations were unavailable then, a later call of services() does not add them to this
    // list.
    if (!deviceList_) {
        LanDeviceListServices::Parts parts;
        parts.nearby = nearby.value();
        parts.multicast = service;
        parts.self = self.value();
        parts.deviceSettings = &container_.deviceSettings();
        parts.settings = settings.value();
        if (account && cloudDevices) {
            parts.user = account.value();
            parts.cloudDevices = cloudDevices.value();
            KvoApi* api = container_.kvoApi().value();  // the account needs it, so it is there
            parts.kickOffDevice = [api](const QString& did, std::function<void(KickOffAnswer)> done) {
                // Turns the backend's future into a plain callback, passing on only the code, as
                // an int, and the message.
                api->kickOffDevice(did).then(api, [done = std::move(done)](const Resp& resp) {
                    done({static_cast<int>(resp.code), resp.msg});
                });
            };
        }
        // Removal and its confirmation are set together, so without conversations the list gets
        // neither.
        if (const Result<UnifyMessageProvider*> conversations = container_.conversations(); conversations) {
            parts.removeByChatDevice = [provider = conversations.value()](const Device& peer, bool deleteFiles) {
                provider->removeByChatDevice(peer, deleteFiles);
            };
            parts.confirmDelete = showDeleteMsgAlertDialog;
        }
        deviceList_ = std::make_unique<LanDeviceListServices>(std::move(parts));
    }
    services.deviceList = deviceList_.get();
    if (const Result<UnifyMessageProvider*> conversations = container_.conversations(); conversations) {
        services.timelines = conversations.value();
    }
    pages.localChatPage = [this](const Device& peer) -> QWidget* {
        const ChatNavigation navigation = chatNavigation();
        // Falls back to a placeholder when the message services or the page cannot be made. The
        // alias is copied into it, because peer is only a reference for the length of this call.
        if (const ChatMessageServices* messages = messageServices(navigation)) {
            if (QWidget* page = makeLocalChatPage(container_, peer, navigation, *messages)) return page;
        }
        return new PlaceholderPage(IconKind::message, [alias = peer.alias] { return alias; });
    };
    pages.fileHelperPage = [this](const Device& device, bool allDevices) -> QWidget* {
        const ChatNavigation navigation = chatNavigation();
        const ChatMessageServices* messages = messageServices(navigation);
        // The cloud views build on the message services, so those come first. They are made when a
        // page is first opened and then kept; a failed attempt shows the placeholder and is
        // repeated at the next opening.
        if (messages && !cloudViews_) {
            if (std::optional<CloudMessageServices> views = cloudMessageServices(container_, *messages)) {
                cloudViews_ = std::make_unique<CloudMessageServices>(std::move(*views));
            }
        }
        if (cloudViews_) {
            if (QWidget* page = makeFileHelperPage(container_, device, allDevices, navigation, *cloudViews_)) return page;
        }
        return new PlaceholderPage(IconKind::cloud, [] { return t().general.myDevices(); });
    };
    // Captures the user pointer that services holds now, so this has to stay below the account
    // step that sets it.
    pages.fileHelperTile = [user = services.user](std::optional<QColor> highlight, const QString& line,
                                                  std::function<void()> onTap) -> QWidget* {
        return new FileHelperListItem(std::move(onTap), std::move(highlight), line, user);
    };
    return services;
}

}  // namespace qm
