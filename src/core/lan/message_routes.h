#pragma once

#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"
#include "core/net/http_exchange.h"
#include "core/net/http_router.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace qm {

struct DirectMessageEntry;
class ImMsgProvider;
class UserProvider;

// What the message, clipboard and connection routes read and call. Used on the application
// thread; the clipboard and pairing members belong to the clipboard side, the message members to
// the conversations.
struct MessageRouteServices {
    // Puts a text on the clipboard; with keep-watching off the watcher does not send it on.
    std::function<Future<bool>(const QString& text, bool keepWatching)> copyToClipboard;
    // Applies a received clipboard text and records it in the clipboard history.
    std::function<Future<Status>(const DirectMessageEntry& entry)> handleReceiveClipboardMessage;
    // Stores a received text message and adds it to the sender's conversation.
    std::function<Future<Status>(const DirectMessageEntry& entry)> addDirectMessage;
    std::function<Future<bool>(const std::optional<QString>& did)> isDeviceDidClipboardEnabled;
    std::function<Future<Status>(const QString& did, bool allowed)> enableDeviceSyncClipboard;
    std::function<bool()> autoSyncClipboard;  // this device's clipboard-sync switch
    std::function<Status(const Device& device)> registerDevice;
    std::function<Device()> ownDevice;
    // The LAN device registered under a device id, and whether this server runs HTTPS: a text,
    // clipboard text or pairing request that names a device is taken only from that device.
    std::function<std::optional<Device>(const QString& did)> nearbyDevice;
    std::function<bool()> serverHttps;
    // Brings the window forward where there is a tray, then asks the user; true for allow.
    std::function<Future<bool>(const QString& title, const QString& text)> askPermission;
    const UserProvider* user = nullptr;
    ImMsgProvider* messages = nullptr;
};

// The direct-message, sync-clipboard, connect, is-connect and request-clipboard-setting routes.
// Any device on the network may call them; a body of the wrong shape gets the generic 500.
class MessageRoutes : public QObject {
public:
    explicit MessageRoutes(MessageRouteServices services, QObject* parent = nullptr)
        : QObject(parent), services_(std::move(services)) {}

    void installRoutes(HttpRouter& router);

private:
    using ExchangePtr = std::shared_ptr<HttpExchange>;

    void directMessageHandler(const ExchangePtr& exchange);
    void syncClipboardHandler(const ExchangePtr& exchange);
    void connectHandler(const ExchangePtr& exchange);
    void isConnectHandler(const ExchangePtr& exchange);
    void requestClipboardSetting(const ExchangePtr& exchange);

    void receiveText(const ExchangePtr& exchange, const DirectMessageEntry& entry);
    void receiveClipboardText(const ExchangePtr& exchange, const DirectMessageEntry& entry);
    // Whether the request comes from the device registered under `did`; logs a refusal.
    bool fromClaimedSender(const HttpExchange& exchange, const QString& did) const;
    void saveCloudText(const DirectMessageEntry& entry, std::function<void(Status)> done);

    MessageRouteServices services_;
};

}  // namespace qm
