/*
 * Connects the chat screens to the container by filling structs of callbacks, so that the views
 * need not know the container. chatMessageServices() serves the message widgets,
 * chatInputServices() the input bar, and the two make functions build the conversation page and
 * its settings page. The notifiers a page cannot do without are checked before it is built; what
 * may come and go, such as the navigator or the drives, is looked up inside the callbacks. The
 * callbacks keep raw pointers and references, so the container must outlive the screens.
 */
#include "app/chat_setup.h"

#include "app/app_container.h"
#include "app/drive_setup.h"
#include "app/picker_setup.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/clipboard/device_setting_notifier.h"
#include "core/cloud/direct_message_notifier.h"
#include "core/cloud/unify_message_provider.h"
#include "core/filemanager/file_manager_notifier.h"
#include "core/foundation/logger.h"
#include "core/lan/direct_message_sender.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/send_notifier.h"
#include "core/settings/settings_notifier.h"
#include "ui/chat/chat_message_services.h"
#include "ui/chat/chat_setting_page.h"
#include "ui/chat/custom_device_message_widget.h"
#include "ui/chat/local_chat_page.h"
#include "ui/dialogs/open_folder.h"
#include "ui/drive/pan_select_widget.h"
#include "ui/shell/shell_navigator.h"
#include "ui/views/device_list_item.h"
#include "ui/views/toast.h"

#include <QApplication>

namespace qm {
namespace {

const Logger chatSetupLog(QStringLiteral("ChatSetup"));

}  // namespace

// Copies the functions it needs out of `navigation`, which may therefore be a temporary;
// `container` is kept by reference and may not.
Result<ChatMessageServices> chatMessageServices(AppContainer& container, const ChatNavigation& navigation) {
    const Result<UnifyMessageProvider*> conversations = container.conversations();
    const Result<DirectMessageNotifier*> directMessages = container.directMessages();
    const Result<DirectMessageSender*> sender = container.directMessageSender();
    // The three lookups have all run by now; when several failed, the caller sees the first error
    // in this order.
    if (!conversations) return conversations.error();
    if (!directMessages) return directMessages.error();
    if (!sender) return sender.error();
    ChatMessageServices services;
    services.updateEntryState = [messages = directMessages.value()](const DirectMessageEntry& entry, int status) {
        return messages->updateEntryState(entry, status);
    };
    services.sendDirectMessage = [post = sender.value()](const Device& target, const DirectMessageEntry& entry,
                                                         std::function<void(Status)> done) {
        post->sendDirectMessage(target, entry, std::move(done));
    };
    services.removeMessage = [provider = conversations.value()](const QString& id, bool deleteLocalFile) {
        return provider->removeMessage(id, deleteLocalFile);
    };
    services.conversationOf = [provider = conversations.value()](const Device& peer) {
        return provider->wholeConversation(timelineKey(peer));
    };
    // Copied like any copy: clipboard sync sends it on.
    services.copyText = [&container](const QString& text) { container.clipboard().copy(text, true); };
    // Borrowed: the container's shared pointer is what keeps the list alive.
    services.pendingSendList = container.pendingSendList().get();
    services.openFolder = [](const QString& fileName, const QString& folder) { openFolder(fileName, folder); };
    services.toast = [](QWidget* anchor, const QString& text) { showToast(anchor, text); };
    // The navigator function is copied and called at each push, so a shell that appears later is
    // found, and one that is gone is not used.
    services.pushPage = [navigator = navigation.navigator](QWidget* page, const QString& title, QWidget* barAction,
                                                           bool withBar) {
        // With a shell, the navigator receives both widgets. Without one nobody would take them,
        // so they are deleted here instead of leaking.
        if (ShellNavigator* shown = navigator()) return shown->push(page, title, barAction, withBar);
        // The action may be one of the page's own children: it goes first.
        delete barAction;
        // In the reverse order, deleting the page would also delete an action that is its child,
        // and the action would then be deleted twice. A Qt child that is deleted first removes
        // itself from its parent. A null action is harmless.
        delete page;
    };
    services.popPage = [navigator = navigation.navigator] {
        if (ShellNavigator* shown = navigator()) shown->pop();
    };
    services.openLogin = navigation.openLogin;
    services.refreshFileManager = [&container] { container.fileManager().refreshData(); };
    services.firstDriveId = [&container] { return firstDriveUuid(container); };
    // The drive services are built anew for each forward, so drives that become available later
    // are found. Without them, or while no window of the application is active, the request ends
    // with no dialog.
    services.openDrivePicker = [&container](const PanLocalEntity& forward) {
        Result<DriveScreenServices> drives = driveScreenServices(container);
        if (drives && QApplication::activeWindow()) showPanSelectDialog(QApplication::activeWindow(), drives.value(), forward);
    };
    return services;
}

QWidget* makeLocalChatPage(AppContainer& container, const Device& peer, const ChatNavigation& navigation,
                           const ChatMessageServices& messages) {
    const Result<UnifyMessageProvider*> conversations = container.conversations();
    const Result<DirectMessageNotifier*> directMessages = container.directMessages();
    const Result<DirectMessageSender*> sender = container.directMessageSender();
    const Result<DerivedNotifier<Device>*> self = container.deviceFullInfo();
    const Result<SendNotifier*> send = container.send();
    const Result<NearbyDevicesNotifier*> nearby = container.nearbyDevices();
    // One missing piece is enough to give up, because the page uses them all without further
    // checks. Callers must handle the null return.
    if (!conversations || !directMessages || !sender || !self || !send || !nearby) {
        chatSetupLog.warning(QStringLiteral("the LAN layer is not available; no conversation can be shown"));
        return nullptr;
    }
    LocalChatServices services;
    services.conversations = conversations.value();
    services.directMessages = directMessages.value();
    services.sender = sender.value();
    services.self = self.value();
    services.startSession = [session = send.value()](const std::vector<CrossFile>& files, const Device& target) {
        return session->startSession(files, target);
    };
    // Captures `messages` by reference, and the page may create widgets long after this function
    // returns; this is why the services must outlive the page.
    services.messageWidget = [&messages](const Device& device, const ChatUser& user, const UnifyMessage& entry,
                                         bool isMine, QWidget* parent) -> QWidget* {
        return new CustomDeviceMessageWidget(device, user, entry, isMine, messages, parent);
    };
    services.openChatSettings = navigation.openChatSettings;
    // Safe to dereference only after the check above. The input services keep the addresses of
    // both objects, not copies.
    services.input = chatInputServices(container, navigation, *sender.value(), *nearby.value());
    // No parent is passed, so the caller has to place the page in a widget tree or delete it.
    return new LocalChatPage(peer, std::move(services));
}

// Stores the addresses of `sender` and `nearby`, so both must outlive the returned services.
ChatInputServices chatInputServices(AppContainer& container, const ChatNavigation& navigation,
                                    DirectMessageSender& sender, const NearbyDevicesNotifier& nearby) {
    ChatInputServices input;
    input.pending = &container.selectedSendingFiles();
    input.pendingList = container.pendingSendList().get();
    input.directMessages = &sender;
    input.dialogs = pickerDialogs(container, navigation.navigator);
    input.modes = &container.chatState();
    // Reads the notifier's state at each call, so the input bar gets the peers online at that
    // moment rather than those known at setup.
    input.onlineFingerprints = [devices = &nearby] { return devices->state().onlineFPs; };
    input.openWebShare = navigation.openWebShare;
    input.openSelectedFiles = navigation.openSelectedFiles;
    return input;
}

// `devices` is captured by reference in several callbacks and must outlive the page, while
// `navigation` is only copied from.
QWidget* makeChatSettingPage(AppContainer& container, const Device& peer, const ChatNavigation& navigation,
                             DeviceListServices& devices) {
    const Result<UnifyMessageProvider*> conversations = container.conversations();
    const Result<NearbyDevicesNotifier*> nearby = container.nearbyDevices();
    if (!conversations || !nearby) {
        chatSetupLog.warning(QStringLiteral("the LAN layer is not available; no chat settings can be shown"));
        return nullptr;
    }
    ChatSettingServices services;
    services.isDeviceDidClipboardEnabled = [&devices](const QString& did, std::function<void(bool)> answer) {
        devices.isDeviceDidClipboardEnabled(did, std::move(answer));
    };
    // Writes the agreement straight to the container's notifier, whereas the question above goes
    // through the device list's services.
    services.enableDeviceSyncClipboard = [&container](const QString& did, bool allowed) {
        return container.deviceSettings().enableDeviceSyncClipboard(did, allowed);
    };
    services.requestClipboardSync = [&devices](const Device& device, bool enable, std::function<void(bool)> done) {
        // thisDevice() is evaluated when the user asks, so the request carries this device's
        // details as they are then.
        devices.enableClipboardSync(device, devices.thisDevice(), enable, std::move(done));
    };
    services.autoSyncClipboard = [&container] {
        const Result<SettingsNotifier*> settings = container.settings();
        // Settings that are not available count as sync being off; the && stops before value() is
        // touched on a failed Result.
        return settings && settings.value()->state().autoSyncClipboard;
    };
    services.watchDeviceSettings = [&devices](const QObject* context, std::function<void()> changed) {
        return devices.watchClipboardSettings(context, std::move(changed));
    };
    services.removeByChatDevice = [provider = conversations.value()](const Device& device, bool deleteLocalFile) {
        return provider->removeByChatDevice(device, deleteLocalFile);
    };
    services.removeDevice = [known = nearby.value()](const Device& device) { return known->removeDevice(device); };
    services.confirmDeleteChat = askDeleteChat;
    services.closePage = [navigator = navigation.navigator] {
        if (ShellNavigator* shown = navigator()) shown->pop();
    };
    // Goes back past the conversation as well, where closePage leaves only the top page.
    services.popToRoot = [navigator = navigation.navigator] {
        if (ShellNavigator* shown = navigator()) shown->popToRoot();
    };
    // Unlike the message services' toast, this one lets the page choose how long the text stays.
    services.toast = [](QWidget* anchor, const QString& text, std::chrono::milliseconds shownFor) {
        showToast(anchor, text, shownFor);
    };
    return new ChatSettingPage(peer, std::move(services));
}

}  // namespace qm
