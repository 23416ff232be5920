#pragma once

#include "core/db/local_msg_data_tb.h"
#include "core/foundation/result.h"

#include <QVariantMap>

namespace qm {

// Turns a stored cloud message into the metadata of a chat-view message and back. The
// timestamp stays a date-time value in the map.
class LocalMsgDataCompanionConverter {
public:
    // Keys msgId, msgType, msgData, timestamp, userId, status, senderDeviceId, sourceType,
    // chatSearchKey, receiverDeviceId; every one of those slots must be present.
    Result<QVariantMap> toJson(const LocalMsgDataTbCompanion& message) const;
    // The insert form with all ten values; sourceType reads 0 and the three device/key texts
    // read "" when missing or null. Fails when a required key is missing or of another kind.
    Result<LocalMsgDataTbCompanion> fromJson(const QVariantMap& map) const;
};

}  // namespace qm
