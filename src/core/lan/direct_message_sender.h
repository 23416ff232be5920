#pragma once

#include "core/cloud/direct_message_entry.h"
#include "core/foundation/result.h"

#include <functional>

namespace qm {

struct Device;

// The LAN client's direct-message operation: posts the entry to the target's direct-message
// route (the clipboard route for clipboard entries) and reports the outcome on the application
// thread.
class DirectMessageSender {
public:
    virtual ~DirectMessageSender() = default;
    virtual void sendDirectMessage(const Device& target, const DirectMessageEntry& entry,
                                   std::function<void(Status)> done) = 0;
};

}  // namespace qm
