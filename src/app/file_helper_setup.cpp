/*
 * Wires the file helper's conversation page and its storage settings pages to the container's
 * account, cloud and LAN layers. Each function first fetches the layers it needs, gives up if one
 * is missing, and then fills a struct of callbacks for the screens. The storage services are built
 * in one place and used both by the settings page opened on its own and by the conversation page.
 * The callbacks hold bare pointers or references to the container's objects, so the container has
 * to outlive the pages made here.
 */
#include "app/file_helper_setup.h"

#include "app/app_container.h"
#include "app/chat_setup.h"
#include "app/deployment_pages.h"
#include "core/account/account_notifier.h"
#include "core/account/user_config_provider.h"
#include "core/backend/kvo_api.h"
#include "core/cloud/cloud_api.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/cloud/cloud_device_provider.h"
#include "core/cloud/cloud_file_store.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/cloud/im_msg_receive_provider.h"
#include "core/cloud/im_provider.h"
#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/send_notifier.h"
#include "app/connections_setup.h"
#include "ui/chat/file_helper_page.h"
#include "ui/chat/file_helper_settings_page.h"
#include "ui/chat/storage_access_pages.h"
#include "ui/shell/shell_navigator.h"
#include "ui/chat/ip_detect_dialog.h"
#include "ui/views/toast.h"

#include <QApplication>
#include <QDesktopServices>

namespace qm {
namespace {

const Logger fileHelperSetupLog(QStringLiteral("FileHelperSetup"));

// Pushes the settings page; its future completes once the page is gone (popped, or dropped when
// there is no navigator to show it on).
Future<Status> pushFileHelperSettingsPage(const StorageAccessServices& storage) {
    auto* page = new FileHelperSettingsPage(storage);
    auto [closed, promise] = Future<Status>::make();
    // Connected before the push, because without a navigator the push deletes the page at once; a
    // later connection would miss that signal and the future would never complete.
    QObject::connect(page, &QObject::destroyed, [promise] { promise.set(Status()); });
    storage.push(page, t().general.wanSettings());
    return closed;
}

}  // namespace

// Both stores are needed, so the answer is none if either cannot be had. `common` is kept by
// address and must outlive the returned services.
std::optional<CloudMessageServices> cloudMessageServices(AppContainer& container, const ChatMessageServices& common) {
    const Result<CloudMsgStore*> messages = container.cloudMessages();
    const Result<CloudFileStore*> files = container.cloudFiles();
    if (!messages || !files) return std::nullopt;
    CloudMessageServices services;
    services.common = &common;
    services.messages = messages.value();
    services.files = files.value();
    // Looked up again on each call, so a device id that arrives or changes later is seen. Both a
    // missing device and a device without an id give an empty string.
    services.ownDid = [&container] {
        const Result<DerivedNotifier<Device>*> self = container.deviceFullInfo();
        return self ? self.value()->state().did.value_or(QString()) : QString();
    };
    services.copyQuietly = [&container](const QString& text) { container.clipboard().copy(text, false); };
    return services;
}

// The CloudApi is copied into each callback, so the local one may go, but `api` and `config`
// themselves must outlive the services. The navigator function is copied too and asked again at
// each push or pop, so a home shell that is opened or closed in between is taken into account.
StorageAccessServices storageAccessServices(KvoApi& api, UserConfigProvider& config, const ChatNavigation& navigation) {
    StorageAccessServices services;
    const CloudApi cloud(api);
    services.list = [cloud] { return cloud.getStorageAccessConfigList(); };
    services.current = [cloud] { return cloud.getUserStorageAccessConfig(); };
    services.setCurrent = [cloud](qint64 id) { return cloud.setUserStorageAccessConfig(id); };
    services.create = [cloud](const StorageAccessConfig& created) { return cloud.createStorageAccessConfig(created); };
    services.update = [cloud](const StorageAccessConfig& changed) { return cloud.updateStorageAccessConfig(changed); };
    services.remove = [cloud](qint64 id) { return cloud.deleteStorageAccessConfig(id); };
    services.config = &config;
    services.toast = [](const QString& text) { showToast(QApplication::activeWindow(), text); };
    services.push = [navigator = navigation.navigator](QWidget* page, const QString& title) {
        // This callback takes the page over in either case: with no navigator nobody else would
        // own it, so it is deleted here. Callers must not touch the page after pushing it.
        if (ShellNavigator* shown = navigator()) shown->push(page, title);
        else delete page;
    };
    services.pop = [navigator = navigation.navigator] {
        if (ShellNavigator* shown = navigator()) shown->pop();
    };
    services.openUrl = [](const QUrl& page) {
        if (!QDesktopServices::openUrl(page)) fileHelperSetupLog.warning(QStringLiteral("cannot open ") + page.toString());
    };
    // Empty when the deployment names no web site, so whoever offers this page has to test for
    // that first.
    services.usagePage = webSitePage(deploymentWebSite(), QStringLiteral("/usage.html"));
    return services;
}

Future<Status> openFileHelperSettingsPage(AppContainer& container, std::function<ShellNavigator*()> navigator) {
    const Result<KvoApi*> api = container.kvoApi();
    const Result<UserConfigProvider*> config = container.userConfig();
    if (!api || !config) {
        fileHelperSetupLog.warning(QStringLiteral("the account layer is not available; the file helper settings cannot open"));
        // An already completed future, so a caller waiting for the page to close goes on at once.
        // The status is the same as after a page that was shown and closed; only the log tells the
        // two apart.
        return ready(Status());
    }
    ChatNavigation navigation;
    // Only the navigator is set; storageAccessServices reads nothing else from the navigation.
    navigation.navigator = std::move(navigator);
    return pushFileHelperSettingsPage(storageAccessServices(*api.value(), *config.value(), navigation));
}

// Returns null when a layer is missing, which callers have to check for. Otherwise the page is new
// and has no parent yet, so the caller has to place it or delete it. `views` is copied into the
// page's services, but the stores and common services it points to are not, and have to outlive
// the page.
QWidget* makeFileHelperPage(AppContainer& container, const Device& device, bool allDevices,
                            const ChatNavigation& navigation, const CloudMessageServices& views) {
    const Result<AccountNotifier*> account = container.account();
    const Result<UserConfigProvider*> config = container.userConfig();
    const Result<KvoApi*> api = container.kvoApi();
    const Result<CloudDeviceProvider*> cloudDevices = container.cloudDevices();
    const Result<ImProviderNotifier*> im = container.imProvider();
    const Result<ImMsgReceiveProvider*> replies = container.imMsgReceive();
    const Result<DerivedNotifier<Device>*> self = container.deviceFullInfo();
    const Result<MulticastService*> multicast = container.multicast();
    const Result<NearbyDevicesNotifier*> nearby = container.nearbyDevices();
    const Result<SendNotifier*> send = container.send();
    const Result<DirectMessageNotifier*> directMessages = container.directMessages();
    const Result<DirectMessageSender*> sender = container.directMessageSender();
    // All layers are tested together before anything is built, so the value() calls below need no
    // checks of their own and no half-wired page can come about.
    if (!account || !config || !api || !cloudDevices || !im || !replies || !self || !multicast || !nearby || !send ||
        !directMessages || !sender) {
        fileHelperSetupLog.warning(QStringLiteral("the account or LAN layer is not available; no file helper can be shown"));
        return nullptr;
    }
    FileHelperServices services;
    services.views = views;
    services.self = self.value();
    // One account notifier serves both fields.
    services.user = account.value();
    services.userIds = account.value();
    services.config = config.value();
    services.lanDevices = nearby.value();
    services.pending = &container.selectedSendingFiles();
    services.directMessages = directMessages.value();
    services.directSender = sender.value();
    services.sendMsgToFileHelper = [kvo = api.value()](const CloudMsgData& message) { return kvo->sendMsgToFileHelper(message); };
    services.startSession = [session = send.value()](const std::vector<CrossFile>& files, const Device& target) {
        return session->startSession(files, target);
    };
    IpDetectServices detection;
    detection.isConnect = [lan = multicast.value()](const Device& target, std::function<void(bool)> done) {
        lan->isConnect(target, false, std::move(done));
    };
    detection.getParcelnetDevice = [devices = cloudDevices.value()](const QString& did) { return devices->getParcelnetDevice(did); };
    detection.requestIPDetect = [provider = im.value()](const Device& me, const Device& peer) {
        return provider->requestIPDetect(me, peer);
    };
    detection.getMsgByMsgId = [received = replies.value()](const QString& msgId) { return received->getMsgByMsgId(msgId); };
    detection.registerDevice = [known = nearby.value()](const Device& fresh) { return known->registerDevice(fresh); };
    // Captures `detection` by value, so its callbacks must all be set above this line; one added
    // further down would not reach the dialog.
    services.detect = [detection](QWidget* context, const Device& me, const Device& target,
                                  std::function<void(const Device&, bool)> completion) {
        IpDetectDialog::run(context, me, target, std::move(completion), detection);
    };
    services.toast = [](const QString& text) { showToast(QApplication::activeWindow(), text); };
    // Both callbacks below copy this set, so the manager page and the settings page work on the
    // same API, config and navigator.
    const StorageAccessServices storage = storageAccessServices(*api.value(), *config.value(), navigation);
    services.openStorageManager = [storage] {
        // The page is made anew at each opening and handed to push, which owns it from then on.
        // The empty function means that nothing here reacts to the manager's callback.
        storage.push(new StorageAccessManagerPage(storage, [] {}), t().general.storageAccessManagement());
    };
    // The future is dropped on purpose: nothing on this page waits for the settings to close.
    services.openSettings = [storage] { (void)pushFileHelperSettingsPage(storage); };
    // Takes the dereferenced sender and device list, which is sound only after the check above has
    // returned for missing layers.
    services.input = chatInputServices(container, navigation, *sender.value(), *nearby.value());
    return new FileHelperPage(device, allDevices, std::move(services));
}

}  // namespace qm
