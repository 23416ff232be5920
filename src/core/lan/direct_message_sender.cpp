/*
 * Passes a direct message to the multicast service and reduces the answer to a Status: an error is
 * kept, the response itself is dropped.
 */
#include "core/lan/direct_message_sender.h"

#include "core/lan/multicast_service.h"

namespace qm {

void MulticastDirectMessageSender::sendDirectMessage(const Device& target, const DirectMessageEntry& entry,
                                                     std::function<void(Status)> done) {
    service_.sendDirectMessage(target, entry, [done = std::move(done)](const Result<ClientResponse>& answer) {
        done(answer ? Status() : Status(answer.error()));
    });
}

}  // namespace qm
