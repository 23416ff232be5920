#pragma once

#include "core/db/cloud_msg_data.h"
#include "core/foundation/notifier.h"

#include <optional>
#include <vector>

namespace qm {

// The address-detection replies received, newest first; kept in memory for the process.
class ImMsgReceiveProvider : public Notifier<std::vector<CloudMsgData>> {
public:
    using Notifier::Notifier;

    void addMsg(const CloudMsgData& reply) {
        std::vector<CloudMsgData> next{reply};
        next.insert(next.end(), state().begin(), state().end());
        setState(std::move(next));
    }

    // The newest reply to the request `msgId`.
    std::optional<CloudMsgData> getMsgByMsgId(const QString& msgId) const {
        for (const CloudMsgData& reply : state()) {
            if (reply.msgId == msgId) return reply;
        }
        return std::nullopt;
    }
};

}  // namespace qm
