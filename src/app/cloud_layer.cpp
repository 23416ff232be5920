/*
 * Builds the messaging, device, file and message parts that belong to an account and joins them to
 * the account and LAN layers through callbacks. The constructor installs hooks; the account parts
 * come into being when the account layer calls madeWithAccount, and the other account hooks use
 * them without a check, so that call has to come first. The LAN hooks go through the checked
 * accessors instead and cope with a part that cannot be had. The conversations, the direct
 * messages and the chat state are made when first asked for, then kept.
 */
#include "app/cloud_layer.h"

#include "app/account_layer.h"
#include "app/lan_layer.h"
#include "app/network_layer.h"
#include "app/settings_layer.h"
#include "app/start_values.h"
#include "core/account/account_notifier.h"
#include "core/account/user_config_provider.h"
#include "core/backend/backend_deployment.h"
#include "core/backend/kvo_api.h"
#include "core/cloud/cloud_api.h"
#include "core/cloud/chat_state.h"
#include "core/cloud/cloud_device_provider.h"
#include "core/cloud/cloud_file_paths.h"
#include "core/cloud/cloud_file_store.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/cloud/direct_message_notifier.h"
#include "core/cloud/im_msg_receive_provider.h"
#include "core/cloud/im_provider.h"
#include "core/cloud/stored_direct_messages.h"
#include "core/cloud/unify_message_provider.h"
#include "core/db/app_database.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/logger.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/settings/persistence_service.h"

namespace qm {
namespace {

// A part made with the account (or failing as the backend operations do).
template <typename Part>
Result<Part*> madeWith(const Result<KvoApi*>& api, const std::unique_ptr<Part>& part) {
    // The backend's error is passed on as it is. The part comes in by reference and is read only
    // after the api argument has been worked out, so if that call is what makes the account, the
    // pointer filled in meanwhile is the one returned.
    if (!api) return api.error();
    return part.get();
}

}  // namespace

CloudLayer::CloudLayer(StartValues& start, SettingsLayer& settings, NetworkLayer& network, AccountLayer& account,
                       LanLayer& lan)
    : start_(start), settings_(settings), network_(network), account_(account), lan_(lan) {
    installAccountHooks();
    installLanHooks();
}

CloudLayer::~CloudLayer() {
    // Each set of hooks holds a bare this pointer, so both are replaced with empty ones before the
    // members go. A filled cloudFiles_ shows that makeWithAccount ran and that there is a session
    // callback to take back.
    lan_.setCloudHooks({});
    account_.setCloudHooks({});
    // The account outlives these parts; a sign-out after them has nothing of theirs to end.
    if (cloudFiles_) account_.account().value()->setEndCloudSession({});
}

void CloudLayer::installAccountHooks() {
    // The account is made before these parts and calls them only once they are made with it.
    AccountCloudHooks hooks;
    hooks.madeWithAccount = [this](KvoApi& api, AccountNotifier& account) { makeWithAccount(api, account); };
    // From here down the hooks dereference parts that makeWithAccount fills in. They read the
    // members when called, so they can be installed while the pointers are still null.
    hooks.loginToIM = [this] { return imProvider_->loginToIM(); };
    hooks.loginExitIM = [this] { imProvider_->loginExitIM(); };
    hooks.clearCloudDevices = [this] { cloudDevices_->clear(); };
    hooks.setDeviceKickOff = [this](const QString& did) { cloudDevices_->setDeviceKickOff(did); };
    hooks.fetchUserDevices = [this] { return cloudDevices_->fetchUserDevicesNow(); };
    hooks.pureExistMsg = [this](const QString& msgId) { return cloudMessages_->pureExistMsg(msgId); };
    hooks.handleReceiveMsg = [this](const CloudMsgData& message, bool autoDownload, bool atHead, qint64 userId) {
        return cloudMessages_->handleReceiveMsg(message, autoDownload, atHead, userId);
    };
    hooks.loadLocalMsgList = [this](const QString& chatSearchKey, bool refresh, qint64 userId) {
        // The store yields an int but the hook promises a Status: the number is dropped and
        // success is set once loading finishes.
        auto [future, promise] = Future<Status>::make();
        cloudMessages_->loadLocalMsgList(chatSearchKey, refresh, userId).then(this, [promise](int) { promise.set(Status()); });
        return future;
    };
    account_.setCloudHooks(std::move(hooks));
}

void CloudLayer::installLanHooks() {
    LanCloudHooks hooks;
    hooks.parts = [this] {
        // Each part is asked for on its own, so a failing one keeps its default in LanCloudParts
        // while the others are still handed over.
        LanCloudParts parts;
        if (const Result<CloudDeviceProvider*> devices = cloudDevices(); devices) parts.cloudDevices = devices.value();
        if (const Result<CloudFileStore*> files = cloudFiles(); files) parts.fileMessages = files.value();
        if (const Result<CloudMsgStore*> store = cloudMessages(); store) parts.messages = store.value();
        return parts;
    };
    // This hook and the next two may be what creates the conversations. A failure becomes a null
    // pointer for timelines, a dropped entry for putSendEntry and an error status for
    // addDirectMessage.
    hooks.timelines = [this]() -> ConversationTimelines* {
        const Result<UnifyMessageProvider*> timelines = conversations();
        return timelines ? timelines.value() : nullptr;
    };
    hooks.putSendEntry = [this](const SendHistoryEntry& entry, bool notify) {
        if (const Result<UnifyMessageProvider*> timelines = conversations(); timelines) timelines.value()->putSendEntry(entry, notify);
    };
    hooks.addDirectMessage = [this](const DirectMessageEntry& entry) {
        const Result<DirectMessageNotifier*> messages = directMessages();
        if (!messages) return ready(Status(messages.error()));
        return messages.value()->addEntry(entry);
    };
    lan_.setCloudHooks(std::move(hooks));
}

// The order matters: CloudMsgStore takes a reference to the file store, so the files are made
// before the messages, and the change signal is connected once both its ends exist. The device
// list comes earlier although its callbacks use cloudMessages_; they read that member only when
// called, so they must not run before it is set.
void CloudLayer::makeWithAccount(KvoApi& api, AccountNotifier& account) {
    ImProviderServices im;
    im.ownDevice = [this] {
        const Result<DerivedNotifier<Device>*> self = lan_.deviceFullInfo();
        return self ? self.value()->state() : Device();
    };
    im.user = &account;
    im.showToast = [this](const QString& text) { account_.showToast(text); };
    // The client is fetched from im_ through a function, so a service put in later by
    // installImService is the one the next fetch finds.
    imProvider_ = std::make_unique<ImProviderNotifier>(api, [this] { return im_->client(); }, std::move(im));

    CloudDeviceServices devices;
    devices.getUserDevices = [cloud = CloudApi(api)] { return cloud.getUserDevices(); };
    devices.ownDid = [this] { return start_.ownDid(); };
    devices.user = &account;
    devices.lanDevice = [this](const QString& did) { return lan_.knownDevice(did); };
    devices.logout = [&account] { return account.logout(); };
    devices.showKickOffAlert = [this] { account_.showKickOffAlert(); };
    devices.refreshCloudMsgList = [this](const QString& conversationKey, bool autoDownload) {
        return cloudMessages_->pullConversation(conversationKey, autoDownload);
    };
    devices.getFirstMsgInfo = [this](const QString& conversationKey) { return cloudMessages_->getFirstMsgInfo(conversationKey); };
    cloudDevices_ = std::make_unique<CloudDeviceProvider>(std::move(devices));

    UserConfigProvider* userConfig = account_.userConfig().value();  // made with the account
    CloudFileServices files;
    // The limit is worked out at each call, so a change of the network or of the user's
    // enableAutoDownload counts from the next call.
    files.maxAutoDownloadSize = [this, userConfig] {
        return network_.networkState().getMaxAutoDownloadSize(userConfig->state().enableAutoDownload);
    };
    files.reportStorageUsage = [&api](const QString& msgId, const QString& fileId, qint64 byteSize, bool success,
                                      const QString& message) {
        return api.reportStorageUsage(msgId, fileId, byteSize, success, message);
    };
    files.signedIn = [&account] { return account.isLogined(); };
    files.cacheFilePath = [](const QString& fileName) { return generateCacheFileHelperDir(fileName); };
    files.cacheDir = [] { return fileHelperDir(); };
    // Both stores get this one function and so go by the same folder. It asks the settings each
    // time and gives a null QString when they fail.
    const auto saveDir = [this] {
        const Result<QString> folder = settings_.userFileSaveDir();
        return folder ? folder.value() : QString();
    };
    files.saveDir = saveDir;
    cloudFiles_ = std::make_unique<CloudFileStore>(start_.database(), std::move(files));

    CloudMsgStoreServices messages;
    messages.user = &account;
    messages.ownDid = [this] { return start_.ownDid(); };
    messages.saveDir = saveDir;
    messages.showToast = [this](const QString& text) { account_.showToast(text); };
    messages.backendConfigured = [] { return BackendDeployment::read().ok(); };
    cloudMessages_ = std::make_unique<CloudMsgStore>(start_.database(), api, *cloudFiles_, std::move(messages));
    imMsgReceive_ = std::make_unique<ImMsgReceiveProvider>();
    // The connections list's lines show each conversation's newest message.
    connect(cloudMessages_.get(), &NotifierSignals::changed, cloudDevices_.get(), &NotifierSignals::changed);
    // The next user must neither inherit the transfers nor see the messages of this one.
    account.setEndCloudSession([this] {
        // Transfers are cancelled before the messages are cleared. The outbox reset below is
        // asynchronous: the callback returns without waiting for it, and a failure is logged and
        // does not hold up the sign-out.
        cloudFiles_->cancelAll();
        cloudMessages_->clear();
        // The outbox may hold this user's cloud files; the next one starts with an empty one.
        lan_.selectedSendingFiles().reset().then(this, [](const Status& emptied) {
            if (!emptied) containerLog().warning(QStringLiteral("the outbox was not emptied at sign-out"), emptied.error().message);
        });
    });
}

Result<ImProviderNotifier*> CloudLayer::imProvider() { return madeWith(account_.kvoApi(), imProvider_); }

Result<CloudDeviceProvider*> CloudLayer::cloudDevices() { return madeWith(account_.kvoApi(), cloudDevices_); }

Result<CloudMsgStore*> CloudLayer::cloudMessages() { return madeWith(account_.kvoApi(), cloudMessages_); }

Result<CloudFileStore*> CloudLayer::cloudFiles() { return madeWith(account_.kvoApi(), cloudFiles_); }

Result<ImMsgReceiveProvider*> CloudLayer::imMsgReceive() { return madeWith(account_.kvoApi(), imMsgReceive_); }

Result<UnifyMessageProvider*> CloudLayer::conversations() {
    if (!conversations_) {
        // A failure returns before conversations_ is set, so the next call tries again.
        const Result<DerivedNotifier<DeviceInfoResult>*> info = settings_.deviceInfo();
        if (!info) return info.error();
        const DeviceInfoResult& device = info.value()->state();
        // The id and alias are copied once, when the provider is made. A stored alias wins over
        // the device's default one, and an alias changed later does not alter this copy.
        const ChatUser me{device.deviceId, start_.persistence().value()->getAlias().value_or(device.defaultAlias)};
        UnifyMessageProvider::Owners owners;
        owners.removeSendEntry = [this](const QString& id) {
            const Result<SendHistoryNotifier*> history = lan_.sendHistory();
            return history ? history.value()->removeEntry(id) : ready(Status(history.error()));
        };
        owners.removeReceiveEntry = [this](const QString& id) {
            const Result<ReceiveHistoryNotifier*> history = lan_.receiveHistory();
            return history ? history.value()->removeEntry(id) : ready(Status(history.error()));
        };
        // The lookup has to wait until an entry is removed: directMessages() itself asks for
        // conversations(), so calling it here, with conversations_ still empty, would recurse
        // without end.
        owners.removeDirectMessage = [this](const QString& id) {
            const Result<DirectMessageNotifier*> messages = directMessages();
            return messages ? messages.value()->removeEntry(id) : ready(Status(messages.error()));
        };
        conversations_ = std::make_unique<UnifyMessageProvider>(MessageEntityDao(start_.database()), me, std::move(owners));
    }
    return conversations_.get();
}

Result<DirectMessageNotifier*> CloudLayer::directMessages() {
    if (!directMessages_) {
        // The notifier is given a reference to the conversations, so they must exist first. The
        // header declares conversations_ earlier, which makes it outlive the notifier on
        // destruction.
        const Result<UnifyMessageProvider*> timelines = conversations();
        if (!timelines) return timelines.error();
        directMessages_ = std::make_unique<DirectMessageNotifier>(MessageEntityDao(start_.database()), *timelines.value(),
                                                                  storedDirectMessages(*start_.persistence().value()));
    }
    return directMessages_.get();
}

ChatStateProvider& CloudLayer::chatState() {
    if (!chatState_) chatState_ = std::make_unique<ChatStateProvider>();
    return *chatState_;
}

}  // namespace qm
