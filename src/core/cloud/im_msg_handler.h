#pragma once

#include "core/db/cloud_msg_data.h"
#include "core/foundation/future.h"
#include "core/foundation/logger.h"

#include <QString>

#include <functional>

namespace qm {

class CloudDeviceProvider;
class ImProviderNotifier;
class UserProvider;

// Message kinds of the channel.
namespace imkind {
inline constexpr qint64 kText = 0;
inline constexpr qint64 kFiles = 1;
inline constexpr qint64 kDeviceOnline = 1000;
inline constexpr qint64 kDeviceOffline = 1001;
inline constexpr qint64 kDeviceKickedOff = 1002;
inline constexpr qint64 kAddressRequest = 1003;
inline constexpr qint64 kAddressReply = 1004;
}  // namespace imkind

// Whether the messaging user `sender` may have sent `message`: the backend's notices (texts,
// files, device events) only from the backend's id, address detection only from another
// registered device of the same user (`isOwnDevice`), under its own messaging id. Anyone else
// could sign this device out, slip in a device of theirs or learn this device's addresses.
bool mayHaveSent(const CloudMsgData& message, const QString& sender, qint64 userId,
                 const std::function<bool(const QString& did)>& isOwnDevice);

struct ImMsgHandlerServices {
    CloudDeviceProvider* devices = nullptr;
    ImProviderNotifier* im = nullptr;
    const UserProvider* user = nullptr;
    // The cloud message store's pull of one conversation and its list of address replies; until
    // it exists a notice pulls nothing and a reply is only logged.
    std::function<Future<Status>(const QString& conversationKey, bool autoDownload)> refreshCloudMsgList;
    std::function<void(const CloudMsgData& reply)> addDetectReply;
};

// Acts on each message of the channel by its kind, once its sender is found entitled to it.
class ImMsgHandler {
public:
    explicit ImMsgHandler(ImMsgHandlerServices services) : services_(std::move(services)) {}

    void handleMsg(const CloudMsgData& message, const QString& sender);

private:
    ImMsgHandlerServices services_;
    Logger log_{QStringLiteral("im-provider")};
};

}  // namespace qm
