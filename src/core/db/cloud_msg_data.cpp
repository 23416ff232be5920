#include "core/db/cloud_msg_data.h"

#include "core/foundation/format_utils.h"

namespace qm {

LocalMsgDataTbCompanion CloudMsgData::toLocalMsg(qint64 userId, qint64 status) const {
    return {.msgId = msgId,
            .msgType = msgType,
            .sourceType = sourceType,
            .msgData = msgData,
            .senderDeviceId = senderDeviceId,
            .receiverDeviceId = receiverDeviceId,
            .chatSearchKey = chatSearchKey,
            .timestamp = timestamp,
            .userId = userId,
            .status = status};
}

OrderedJson CloudMsgData::toJson() const {
    return {{"msgId", toJsonText(msgId)},
            {"msgType", msgType},
            {"sourceType", sourceType},
            {"msgData", toJsonText(msgData)},
            {"timestamp", timestamp.toMSecsSinceEpoch()},
            {"senderDeviceId", toJsonText(senderDeviceId)},
            {"receiverDeviceId", toJsonText(receiverDeviceId)},
            {"chatSearchKey", toJsonText(chatSearchKey)}};
}

Result<CloudMsgData> CloudMsgData::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("CloudMsgData"));
    CloudMsgData message{f.requiredText("msgId"),
                         f.requiredInt("msgType"),
                         f.optionalInt("sourceType").value_or(0),
                         f.requiredText("msgData"),
                         FormatUtils::timeStampFromJson(f.requiredInt("timestamp")),
                         f.requiredText("senderDeviceId"),
                         f.requiredText("receiverDeviceId"),
                         f.optionalText("chatSearchKey").value_or(QStringLiteral("all"))};
    if (f.failed()) return f.error();
    return message;
}

}  // namespace qm
