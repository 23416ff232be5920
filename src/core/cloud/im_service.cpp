/*
 * Starts a messaging client and turns what it receives into cloud messages. Initialising the
 * client comes first; only when that succeeds is the receive listener added. From then on a custom
 * message goes from the client through JSON parsing and CloudMsgData to the callback given at
 * construction. Failures on either path end in the log. The variant without a client just logs an
 * attempt and its failure.
 */
#include "core/cloud/im_service.h"

#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"

namespace qm {

void UnavailableImService::initIM() {
    const Logger log(QStringLiteral("Init"));
    log.info(QStringLiteral("start init im"));
    log.info(QStringLiteral("im init failed"));
}

ChannelImService::ChannelImService(std::unique_ptr<ImClient> client, QString appId, OnMessage onMessage)
    : client_(std::move(client)), appId_(std::move(appId)), onMessage_(std::move(onMessage)) {}

ChannelImService::~ChannelImService() = default;

void ChannelImService::initIM() {
    const Logger log(QStringLiteral("Init"));
    // Connection events are only told; a kick by the service or an expired signature changes nothing.
    ImConnectionListener listener;
    // The handlers hold their own copy of the logger, since they are called after this method has
    // returned and its local is gone.
    listener.onConnectFailed = [log](int code, const QString& error) {
        log.info(QStringLiteral("[im] onConnectFailed: code = %1, error = %2").arg(code).arg(peerText(error)));
    };
    listener.onConnectSuccess = [log] { log.info(QStringLiteral("[im] onConnectSuccess")); };
    listener.onConnecting = [log] { log.info(QStringLiteral("[im] onConnecting")); };
    listener.onKickedOffline = [log] { log.info(QStringLiteral("[im] onKickedOffline")); };
    listener.onUserSigExpired = [log] { log.info(QStringLiteral("[im] onUserSigExpired")); };
    listener.onUserStatusChanged = [log] { log.info(QStringLiteral("[im] onUserStatusChanged")); };
    log.info(QStringLiteral("start init im"));
    // A refusal and a thrown std::exception both end as a log line, so the caller goes on without
    // a channel.
    try {
        const ImResult initialised = client_->initSDK(appId_, std::move(listener));
        if (!initialised.ok()) {
            log.info(QStringLiteral("im init failed"));
            return;
        }
        log.info(QStringLiteral("im init success"));
        setIMReceiveListener();
        log.info(QStringLiteral("im receive listener set success"));
    } catch (const std::exception& error) {
        log.info(QStringLiteral("im init failed: ") + QString::fromLocal8Bit(error.what()));
    }
}

void ChannelImService::setIMReceiveListener() {
    client_->addAdvancedMsgListener([this](const ImMessage& message) {
        // Other element types, and custom elements without data, are passed over without a log
        // line.
        if (message.elemType != ImMessage::kCustomElement || !message.customData) return;
        const Logger log(QStringLiteral("Init"));
        log.info(QStringLiteral("receive custom msg: ") + peerText(*message.customData, kPeerRecordLogLength));
        const Result<OrderedJson> json = parseJsonObject(message.customData->toUtf8());
        // A parse error is carried over into this result, so the single check below covers both
        // broken JSON and JSON that is no cloud message.
        const Result<CloudMsgData> data = json.ok() ? CloudMsgData::fromJson(*json) : Result<CloudMsgData>(json.error());
        if (!data.ok()) {
            log.warning(QStringLiteral("a custom message is no cloud message"), peerText(data.error().message));
            return;
        }
        // The sender comes from the channel's message, not from the JSON payload.
        if (onMessage_) onMessage_(*data, message.sender);
    });
}

}  // namespace qm
