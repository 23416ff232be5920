#pragma once

#include "core/cloud/im_service.h"
#include "core/foundation/result.h"

#include <QObject>

#include <memory>

namespace qm {

class AccountLayer;
class AccountNotifier;
class ChatStateProvider;
class CloudDeviceProvider;
class CloudFileStore;
class CloudMsgStore;
class DirectMessageNotifier;
class ImMsgReceiveProvider;
class ImProviderNotifier;
class KvoApi;
class LanLayer;
class NetworkLayer;
class SettingsLayer;
class StartValues;
class UnifyMessageProvider;

// The cloud layer: the messaging channel and login, the account's other devices, the cloud
// messages with their files, and the device conversations the LAN histories feed. The parts of
// the account are made with the account; the conversations on first use.
class CloudLayer : public QObject {
public:
    CloudLayer(StartValues& start, SettingsLayer& settings, NetworkLayer& network, AccountLayer& account, LanLayer& lan);
    ~CloudLayer() override;

    // Each fails as the backend operations do.
    Result<ImProviderNotifier*> imProvider();
    Result<CloudDeviceProvider*> cloudDevices();
    Result<CloudMsgStore*> cloudMessages();
    Result<CloudFileStore*> cloudFiles();
    Result<ImMsgReceiveProvider*> imMsgReceive();

    // The device conversations; fail as the device information does.
    Result<UnifyMessageProvider*> conversations();
    Result<DirectMessageNotifier*> directMessages();
    // The transfer mode of each conversation.
    ChatStateProvider& chatState();

    // The instant-messaging channel; a build without the messaging SDK until one is installed.
    ImService& im() { return *im_; }
    void installImService(std::unique_ptr<ImService> service) { im_ = std::move(service); }

private:
    // Made with the account, over the same backend operations.
    void makeWithAccount(KvoApi& api, AccountNotifier& account);
    void installAccountHooks();
    void installLanHooks();

    StartValues& start_;
    SettingsLayer& settings_;
    NetworkLayer& network_;
    AccountLayer& account_;
    LanLayer& lan_;
    std::unique_ptr<ImService> im_ = std::make_unique<UnavailableImService>();
    // Before the routes and the parts that feed it, so it outlives them.
    std::unique_ptr<UnifyMessageProvider> conversations_;
    std::unique_ptr<DirectMessageNotifier> directMessages_;
    std::unique_ptr<ChatStateProvider> chatState_;
    std::unique_ptr<ImProviderNotifier> imProvider_;
    std::unique_ptr<CloudDeviceProvider> cloudDevices_;
    // After the device list, which calls them, so they go first.
    std::unique_ptr<CloudFileStore> cloudFiles_;
    std::unique_ptr<CloudMsgStore> cloudMessages_;
    std::unique_ptr<ImMsgReceiveProvider> imMsgReceive_;
};

}  // namespace qm
