/*
 * Builds the messaging channel from the deployment's settings and the container's services. A
 * message arriving over the relay client goes to a handler, which works with the device list, the
 * messaging provider, the account and two store hooks. Whatever is missing, from a setting to a
 * service, is left at its default, so building the channel itself reports no error.
 */
#include "app/messaging_setup.h"

#include "app/app_container.h"
#include "core/account/account_notifier.h"
#include "core/backend/backend_deployment.h"
#include "core/cloud/cloud_device_provider.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/cloud/im_msg_receive_provider.h"
#include "core/cloud/im_msg_handler.h"
#include "core/cloud/im_provider.h"
#include "core/cloud/relay_im_client.h"
#include "core/foundation/deployment_settings.h"
#include "core/foundation/logger.h"

namespace qm {
namespace {

// The relay's address and the authorities its certificate must chain to, as the backend's.
WebSocketClientConfig relayConfig() {
    WebSocketClientConfig config;
    const Result<QString> url = readDeploymentValue(kImRelayUrl);
    const Result<BackendDeployment> backend = BackendDeployment::read();
    // Both settings are needed. If either fails, the config goes back as constructed, without
    // address or authorities; when both fail, the log names the address error.
    if (!url.ok() || !backend.ok()) {
        Logger(QStringLiteral("Init")).warning(QStringLiteral("the messaging relay is not configured"),
                                               url.ok() ? backend.error().message : url.error().message);
        return config;
    }
    config.url = url.value();
    config.trustedCaPem = backend->trustedCaPem;
    config.connectTimeout = std::chrono::seconds(10);
    config.pingInterval = std::chrono::seconds(20);
    // A notice carries one message as the backend took it; a frame far over any such is no notice.
    config.largestFrame = 4 * 1024 * 1024;
    return config;
}

RelayTiming relayTiming() {
    RelayTiming timing;
    timing.answerTimeout = std::chrono::seconds(20);
    timing.reconnect = RetryBackoff{std::chrono::seconds(1), std::chrono::seconds(30)};
    return timing;
}

}  // namespace

std::unique_ptr<ImService> makeMessagingChannel(AppContainer& container, MessageStoreHooks store) {
    const Result<QString> appId = readDeploymentValue(kImAppId);
    ImMsgHandlerServices services;
    if (const Result<CloudDeviceProvider*> devices = container.cloudDevices(); devices) services.devices = devices.value();
    if (const Result<ImProviderNotifier*> im = container.imProvider(); im) services.im = im.value();
    if (const Result<AccountNotifier*> account = container.account(); account) services.user = account.value();
    // A hook given by the caller wins. Otherwise the container's store is used through a plain
    // pointer, so the container must outlive the channel.
    if (!store.refreshCloudMsgList) {
        if (const Result<CloudMsgStore*> messages = container.cloudMessages(); messages) {
            store.refreshCloudMsgList = [messages = messages.value()](const QString& conversationKey, bool autoDownload) {
                return messages->pullConversation(conversationKey, autoDownload);
            };
        }
    }
    if (!store.addDetectReply) {
        if (const Result<ImMsgReceiveProvider*> replies = container.imMsgReceive(); replies) {
            store.addDetectReply = [replies = replies.value()](const CloudMsgData& reply) { replies->addMsg(reply); };
        }
    }
    services.refreshCloudMsgList = std::move(store.refreshCloudMsgList);
    services.addDetectReply = std::move(store.addDetectReply);
    // Shared because the callback below is copied as a std::function, which a unique_ptr capture
    // would not allow. The callback's copies keep the handler alive after this function returns.
    auto handler = std::make_shared<ImMsgHandler>(std::move(services));
    return std::make_unique<ChannelImService>(
        std::make_unique<RelayImClient>(relayConfig(), relayTiming()), appId.ok() ? appId.value() : QString(),
        [handler](const CloudMsgData& message, const QString& sender) { handler->handleMsg(message, sender); });
}

}  // namespace qm
