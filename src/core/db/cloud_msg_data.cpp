/*
 * Turns a cloud message into its local table row and to and from JSON. Both JSON directions walk
 * the same field table, so a key added there is written and read alike.
 */
#include "core/db/cloud_msg_data.h"

#include "core/foundation/format_utils.h"
#include "core/foundation/json_record.h"

namespace qm {

// The user and the status come from the caller, since the message itself carries neither. The
// designated initializers must keep the order in which the row type declares its fields.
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

namespace {

// Milliseconds since the epoch.
void writeTimestamp(const CloudMsgData& message, const char* key, OrderedJson& object) {
    // Half past one second after the epoch, 1.5 s, is written as 1500.
    object[key] = message.timestamp.toMSecsSinceEpoch();
}

void readTimestamp(JsonFields& fields, const char* key, CloudMsgData& message) {
    message.timestamp = FormatUtils::timeStampFromJson(fields.requiredInt(key));
}

// The timestamp has its own pair of functions because the member is a QDateTime while the JSON
// holds a number.
constexpr JsonField<CloudMsgData> kCloudMsgFields[] = {
    requiredKey<&CloudMsgData::msgId>("msgId"),
    requiredKey<&CloudMsgData::msgType>("msgType"),
    defaultedKey<&CloudMsgData::sourceType>("sourceType"),
    requiredKey<&CloudMsgData::msgData>("msgData"),
    {"timestamp", writeTimestamp, readTimestamp},
    requiredKey<&CloudMsgData::senderDeviceId>("senderDeviceId"),
    requiredKey<&CloudMsgData::receiverDeviceId>("receiverDeviceId"),
    defaultedKey<&CloudMsgData::chatSearchKey>("chatSearchKey"),
};

}  // namespace

OrderedJson CloudMsgData::toJson() const { return writeRecord(*this, kCloudMsgFields); }

Result<CloudMsgData> CloudMsgData::fromJson(const OrderedJson& json) {
    return readRecord<CloudMsgData>(json, QStringLiteral("CloudMsgData"), kCloudMsgFields);
}

}  // namespace qm
