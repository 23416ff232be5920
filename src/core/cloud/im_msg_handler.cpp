/*
 * Decides whether a message from the channel may be acted on, then passes it to the service for
 * its kind. handleMsg first asks mayHaveSent, which compares the sender's messaging id with the
 * one the kind requires; a refused message is logged and dropped. Device events go to the device
 * list, texts and files trigger a pull of their conversation, and address detection is answered or
 * collected. A service that is not set leaves its kind without effect.
 */
#include "core/cloud/im_msg_handler.h"

#include "core/account/user_provider.h"
#include "core/cloud/cloud_device_provider.h"
#include "core/cloud/im_client.h"
#include "core/cloud/im_provider.h"
#include "core/foundation/peer_text.h"

namespace qm {
namespace {

// The device a device event is about, carried as the JSON text of its record.
Result<CloudDevice> deviceOf(const CloudMsgData& message) {
    const Result<OrderedJson> json = parseJsonObject(message.msgData.toUtf8());
    if (!json.ok()) return json.error();
    return CloudDevice::fromJson(*json);
}

}  // namespace

bool mayHaveSent(const CloudMsgData& message, const QString& sender, qint64 userId,
                 const std::function<bool(const QString& did)>& isOwnDevice) {
    switch (message.msgType) {
        case imkind::kText:
        case imkind::kFiles:
        case imkind::kDeviceOnline:
        case imkind::kDeviceOffline:
        case imkind::kDeviceKickedOff:
            return sender == QLatin1String(kImBackendSender);
        case imkind::kAddressRequest:
        case imkind::kAddressReply:
            // The sender id is rebuilt from this user's id and the device the message claims: user
            // 7 and device "ab" must come from "7-ab". A signed-out user (0), a blank device id or
            // a missing isOwnDevice function refuses the message.
            return userId != 0 && !message.senderDeviceId.trimmed().isEmpty() &&
                   sender == ImProviderNotifier::genImUserId(userId, message.senderDeviceId) && isOwnDevice &&
                   isOwnDevice(message.senderDeviceId.trimmed());
        // A new kind is refused until it gets a case here, even if handleMsg already has one.
        default:
            return false;
    }
}

void ImMsgHandler::handleMsg(const CloudMsgData& message, const QString& sender) {
    const qint64 userId = services_.user ? services_.user->getUserId() : 0;
    CloudDeviceProvider* devices = services_.devices;
    // Without a device list no device counts as own, so address detection is refused.
    const auto isOwnDevice = [devices](const QString& did) { return devices && devices->hasCloudDevice(did); };
    if (!mayHaveSent(message, sender, userId, isOwnDevice)) {
        log_.info(QStringLiteral("ignored a message of kind %1 from %2").arg(message.msgType).arg(peerText(sender)));
        return;
    }
    switch (message.msgType) {
        case imkind::kDeviceOnline:
        case imkind::kDeviceOffline:
        case imkind::kDeviceKickedOff: {
            const Result<CloudDevice> device = deviceOf(message);
            if (!device.ok()) {
                log_.warning(QStringLiteral("a device event carries no device"), peerText(device.error().message));
                return;
            }
            if (!devices) return;
            // Going online needs the whole record; the other two events need just the device id.
            if (message.msgType == imkind::kDeviceOnline) devices->setDeviceOnline(*device);
            else if (message.msgType == imkind::kDeviceOffline) devices->setDeviceOffline(device->did);
            else devices->setDeviceKickOff(device->did);
            return;
        }
        case imkind::kText:
        case imkind::kFiles:
            // A notice never downloads by itself.
            if (services_.refreshCloudMsgList) services_.refreshCloudMsgList(message.chatSearchKey, false);
            return;
        case imkind::kAddressRequest:
            // The ids swap roles: the receiver of the request is the device that answers, and its
            // sender gets the reply. The message id is passed on so that the reply can be matched
            // to the request.
            if (services_.im) services_.im->responseIPDetect(message.msgId, message.receiverDeviceId, message.senderDeviceId);
            return;
        case imkind::kAddressReply:
            if (services_.addDetectReply) services_.addDetectReply(message);
            else log_.info(QStringLiteral("an address reply has nobody waiting: ") + peerText(message.msgId));
            return;
        default:
            return;
    }
}

}  // namespace qm
