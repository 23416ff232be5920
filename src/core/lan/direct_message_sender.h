#pragma once

#include "core/foundation/result.h"
#include "core/lan/direct_message_entry.h"

#include <functional>

namespace qm {

struct Device;

class MulticastService;

// The LAN client's direct-message operation: posts the entry, a text or a clipboard text, to the
// target's direct-message route and reports the outcome on the application thread.
class DirectMessageSender {
public:
    virtual ~DirectMessageSender() = default;
    virtual void sendDirectMessage(const Device& target, const DirectMessageEntry& entry,
                                   std::function<void(Status)> done) = 0;
};

// The direct messages through the LAN client of discovery.
class MulticastDirectMessageSender : public DirectMessageSender {
public:
    explicit MulticastDirectMessageSender(MulticastService& service) : service_(service) {}

    void sendDirectMessage(const Device& target, const DirectMessageEntry& entry,
                           std::function<void(Status)> done) override;

private:
    MulticastService& service_;
};

}  // namespace qm
