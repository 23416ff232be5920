/*
 * Answers a peer's requests to deliver text, sync the clipboard, pair, test the connection or ask
 * for clipboard permission. Bodies are decoded first; where the handler acts on a device id named
 * in the body, `fromClaimedSender` must agree before anything is stored, copied or asked of the
 * user. The services answer asynchronously, so the exchange is carried through the chain of
 * callbacks and answered at its end or at the first refusal or failure.
 */
#include "core/lan/message_routes.h"

#include "core/account/user_provider.h"
#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/i18n/translations.h"
#include "core/lan/api_route.h"
#include "core/lan/claimed_sender.h"
#include "core/lan/cloud_record_stores.h"
#include "core/lan/connect_dto.h"
#include "core/lan/conversation_key.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/route_bodies.h"
#include "core/lan/server_utils.h"

#include <QUuid>

namespace qm {
namespace {

const Logger messageRoutesLog(QStringLiteral("ReceiveController"));

void answerServerError(HttpExchange& exchange) { exchange.respond(HttpResponse::text(500, "Internal Server Error")); }

// This refusal travels as status 201 with a message, not as an error status; the switched-off case
// in `syncClipboardHandler` uses 203.
void refuseClipboardText(HttpExchange& exchange) {
    ServerUtils::responseMessage(exchange, 201, QStringLiteral("接收到剪贴板信息，被对方设备拒收"));
}

// The body of a message route: a message entry whose "status" (which must be there) becomes 1.
Result<DirectMessageEntry> decodeMessage(const QByteArray& body) {
    const Result<OrderedJson> json = parseJsonObject(body);
    if (!json) return json.error();
    // Must be tested here: the assignment below would create the key and hide that it was missing.
    if (!json->contains("status")) return Error{QStringLiteral("DirectMessageEntry: \"status\" is missing")};
    OrderedJson received = *json;
    // Whatever the peer sent is replaced, so a "status" of 0 or 5 is decoded as 1.
    received["status"] = 1;
    return DirectMessageEntry::fromJson(received);
}

// The body of a pairing request.
struct ClipboardSettingRequest {
    QString alias;
    QString did;
    bool clipboardEnabled = false;

    static Result<ClipboardSettingRequest> fromJson(const OrderedJson& json) {
        JsonFields fields(json, QStringLiteral("ClipboardSettingRequest"));
        // Braced initialisers run left to right, so the fields are read in this order; failures
        // collect in `fields` and are tested once afterwards.
        ClipboardSettingRequest request{fields.requiredText("alias"), fields.requiredText("did"),
                                        fields.requiredBool("clipboardEnabled")};
        if (fields.failed()) return fields.error();
        return request;
    }
};

}  // namespace

// The handlers capture `this`, so this object must live as long as the router can call them.
void MessageRoutes::installRoutes(HttpRouter& router) {
    router.post(apiRouteV2(ApiRoute::directMessage), [this](const ExchangePtr& ex) { directMessageHandler(ex); });
    router.post(apiRouteV2(ApiRoute::syncClipboard), [this](const ExchangePtr& ex) { syncClipboardHandler(ex); });
    router.post(apiRouteV2(ApiRoute::connect), [this](const ExchangePtr& ex) { connectHandler(ex); });
    router.post(apiRouteV2(ApiRoute::isConnect), [this](const ExchangePtr& ex) { isConnectHandler(ex); });
    router.post(apiRouteV2(ApiRoute::requestClipboardSetting), [this](const ExchangePtr& ex) { requestClipboardSetting(ex); });
}

void MessageRoutes::directMessageHandler(const ExchangePtr& ex) {
    ex->readDecodedBody<DirectMessageEntry>(kDirectMessageBodyLimit, decodeMessage, [this, ex](Result<DirectMessageEntry> entry) {
        if (!entry) return answerServerError(*ex);
        switch (entry->messageType) {
        case DirectMessageEntry::clipboard:
            if (!fromClaimedSender(*ex, entry->senderDeviceId)) return refuseClipboardText(*ex);
            return receiveClipboardText(ex, *entry);
        case DirectMessageEntry::text:
            // Shown in the named device's conversation and put on the clipboard: only from it.
            if (!fromClaimedSender(*ex, entry->senderDeviceId))
                return ServerUtils::responseMessage(*ex, 403, QStringLiteral("No permission"));
            return receiveText(ex, *entry);
        default:
            // Other message types are acknowledged and have no further effect.
            return ServerUtils::responseJson(*ex, 200);
        }
    });
}

void MessageRoutes::receiveText(const ExchangePtr& ex, const DirectMessageEntry& entry) {
    // The result of the copy is not looked at: the message is added to the conversation either
    // way.
    services_.copyToClipboard(entry.data, false).then(this, [this, ex, entry](bool) {
        services_.addDirectMessage(entry).then(this, [this, ex, entry](const Status& added) {
            if (!added) return answerServerError(*ex);
            // The local part is done by now; without a logged-in user there is no cloud copy to
            // make, and the peer gets its 200.
            if (!services_.user || !services_.user->isLogined()) return ServerUtils::responseJson(*ex, 200);
            saveCloudText(entry, [ex](const Status& saved) {
                // The text is already in the local conversation here, yet the peer is told 500
                // when the cloud save fails.
                if (!saved) return answerServerError(*ex);
                ServerUtils::responseJson(*ex, 200);
            });
        });
    });
}

// Needs a logged-in user: `services_.user` is used below without a test, which `receiveText` makes
// before calling.
void MessageRoutes::saveCloudText(const DirectMessageEntry& entry, std::function<void(Status)> done) {
    // Without a message store there is nothing to save, and `done` runs at once.
    if (!services_.messages) return done({});
    const QString ownDid = services_.ownDevice().did.value_or(QString());
    CloudMsgData message;
    // The cloud message gets a new random id and, below, this device's current time; neither is
    // taken from the entry.
    message.msgId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    message.msgType = 0;
    message.sourceType = 1;
    message.msgData = entry.data;
    message.timestamp = QDateTime::currentDateTime();
    message.senderDeviceId = entry.senderDeviceId;
    message.receiverDeviceId = ownDid;
    message.chatSearchKey = generateConversationKey(entry.senderDeviceId, ownDid);
    services_.messages->saveMsg(services_.user->getUserId(), message, true, 1).then(this, std::move(done));
}

void MessageRoutes::syncClipboardHandler(const ExchangePtr& ex) {
    ex->readDecodedBody<DirectMessageEntry>(kClipboardBodyLimit, decodeMessage, [this, ex](Result<DirectMessageEntry> entry) {
        if (!entry) return answerServerError(*ex);
        // Decided before the sender is checked, so another message type gets a plain 200 from any
        // caller.
        if (entry->messageType != DirectMessageEntry::clipboard) return ServerUtils::responseJson(*ex, 200);
        if (!fromClaimedSender(*ex, entry->senderDeviceId)) return refuseClipboardText(*ex);
        // The entry is copied out of the result, which is gone by the time the permission lookup
        // answers.
        services_.isDeviceDidClipboardEnabled(entry->senderDeviceId).then(this, [this, ex, entry = *entry](bool allowed) {
            if (!allowed) {
                messageRoutesLog.info(QStringLiteral("接收到剪贴板消息，但不接收对方设备的剪贴板，拒收"));
                return refuseClipboardText(*ex);
            }
            // The general switch is read after the lookup, so a change made in the meantime
            // counts. A device without permission has been refused above, whatever the switch
            // says.
            if (!services_.autoSyncClipboard()) {
                messageRoutesLog.info(QStringLiteral("本设备不接收任何剪贴板同步消息，总开关关闭，拒收"));
                return ServerUtils::responseMessage(*ex, 203, QStringLiteral("对方设备未开启剪贴板同步功能，被对方设备拒收"));
            }
            receiveClipboardText(ex, entry);
        });
    });
}

void MessageRoutes::receiveClipboardText(const ExchangePtr& ex, const DirectMessageEntry& entry) {
    services_.handleReceiveClipboardMessage(entry).then(this, [ex](const Status& handled) {
        if (!handled) {
            messageRoutesLog.warning(QStringLiteral("cannot apply the received clipboard text"), handled.error().message);
            return answerServerError(*ex);
        }
        ServerUtils::responseJson(*ex, 200);
    });
}

bool MessageRoutes::fromClaimedSender(const HttpExchange& ex, const QString& did) const {
    // Both service functions may be unset: without a lookup the device counts as not registered,
    // and without `serverHttps` the server counts as plain HTTP.
    const std::optional<Device> registered = services_.nearbyDevice ? services_.nearbyDevice(did) : std::nullopt;
    const bool https = services_.serverHttps && services_.serverHttps();
    if (isClaimedSender(registered, ex.request(), https)) return true;
    // Both values go into one `arg` call, so a "%2" inside the address would stay text instead of
    // being filled in.
    messageRoutesLog.info(QStringLiteral("refused: the request from %1 is not from the device %2 it names")
                 .arg(ex.request().peerAddress, peerText(did)));
    return false;
}

void MessageRoutes::connectHandler(const ExchangePtr& ex) {
    ex->readDecodedBody<ConnectDto>(kDeviceRecordBodyLimit, decodeJsonBody<ConnectDto>, [this, ex](Result<ConnectDto> request) {
        if (!request) return answerServerError(*ex);
        // The caller is registered as it describes itself, not at the request's address.
        if (!services_.registerDevice(request->device)) return answerServerError(*ex);
        // Sent only after the registration has succeeded: this device's own description, with the
        // caller's connection type handed back unchanged.
        ServerUtils::responseJson(*ex, 200, ConnectDto{services_.ownDevice(), request->connectionType}.toJson());
    });
}

void MessageRoutes::isConnectHandler(const ExchangePtr& ex) {
    // The body is not read. `isUrlConnect` looks for exactly this on the other side: an object
    // whose "is-connect" is the boolean true.
    ServerUtils::responseJson(*ex, 200, OrderedJson{{"is-connect", true}});
}

void MessageRoutes::requestClipboardSetting(const ExchangePtr& ex) {
    ex->readDecodedBody<ClipboardSettingRequest>(kDeviceRecordBodyLimit, decodeJsonBody<ClipboardSettingRequest>,
                                                 [this, ex](Result<ClipboardSettingRequest> request) {
        if (!request) return answerServerError(*ex);
        const QString did = request->did;
        // The refusal looks like a user's "no", a 200 with "allowed" false, and comes before the
        // user could be prompted.
        if (!fromClaimedSender(*ex, did)) return ServerUtils::responseJson(*ex, 200, OrderedJson{{"allowed", false}});
        // Shared by both paths below: it stores the decision first and reports it to the peer only
        // once stored. It holds `ex` and `did` by value, since it may run long after this handler
        // has returned.
        const auto store = [this, ex, did](bool allowed) {
            services_.enableDeviceSyncClipboard(did, allowed).then(this, [ex, allowed](const Status& stored) {
                if (!stored) return answerServerError(*ex);
                ServerUtils::responseJson(*ex, 200, OrderedJson{{"allowed", allowed}});
            });
        };
        // Switching off needs no consent, so it is stored without asking.
        if (!request->clipboardEnabled) return store(false);
        // The peer's answer waits here until the permission request is settled; its outcome goes
        // straight into `store`.
        services_.askPermission(t().clipboardSync.requestTitle(request->alias), t().clipboardSync.requestText())
            .then(this, store);
    });
}

}  // namespace qm
