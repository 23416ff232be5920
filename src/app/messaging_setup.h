#pragma once

#include "core/cloud/im_service.h"
#include "core/foundation/future.h"

#include <functional>
#include <memory>

namespace qm {

class AppContainer;

// Where the channel's notices and address replies go; an empty hook goes to the container's
// cloud message store and reply list.
struct MessageStoreHooks {
    std::function<Future<Status>(const QString& conversationKey, bool autoDownload)> refreshCloudMsgList;
    std::function<void(const CloudMsgData& reply)> addDetectReply;
};

// The messaging channel over the backend's relay as the deployment names it, its messages
// dispatched into the container's account and device list. A deployment without the relay gives
// a channel whose initialisation fails (and says so in the log).
std::unique_ptr<ImService> makeMessagingChannel(AppContainer& container, MessageStoreHooks store = {});

}  // namespace qm
