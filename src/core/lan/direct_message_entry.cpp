/*
 * Builds direct messages and converts them to and from JSON. One table, kDirectMessageFields,
 * drives both directions: toJson writes through it, fromJson reads through it, and toString prints
 * what toJson gives. The text and clipboard builders only choose the message type and hand over to
 * buildDirectMessage, which checks the device ids before it fills an entry.
 */
#include "core/lan/direct_message_entry.h"

#include "core/foundation/device.h"
#include "core/foundation/json_record.h"
#include "core/foundation/local_time_text.h"

#include <QUuid>

namespace qm {

QString DirectMessageEntry::toString() const {
    return describeRecord(QStringLiteral("DirectMessageEntry"), toJson());
}

namespace {

// Written as local ISO-8601 without a zone, with milliseconds; any ISO-8601 date-time reads.
void writeTimestamp(const DirectMessageEntry& entry, const char* key, OrderedJson& object) {
    object[key] = toJsonText(isoLocalText(entry.timestamp));
}

void readTimestamp(JsonFields& fields, const char* key, DirectMessageEntry& entry) {
    const QString text = fields.requiredText(key);
    // Without a readable text there is nothing to parse; going on would add a date error to the
    // failure already noted.
    if (fields.failed()) return;
    entry.timestamp = parseIsoLocal(text);
    // The parser reports bad text as an invalid QDateTime, so it has to be turned into a failure
    // here, or an entry without a usable time would pass as read.
    if (!entry.timestamp.isValid()) fields.fail(key, QStringLiteral("is not an ISO-8601 date-time"));
}

// A field needs a row here to be written or read at all. The timestamp row names its own two
// functions because the field is converted to and from text.
constexpr JsonField<DirectMessageEntry> kDirectMessageFields[] = {
    requiredKey<&DirectMessageEntry::id>("id"),
    requiredKey<&DirectMessageEntry::messageType>("messageType"),
    requiredKey<&DirectMessageEntry::data>("data"),
    requiredKey<&DirectMessageEntry::senderAlias>("senderAlias"),
    requiredKey<&DirectMessageEntry::senderDeviceId>("senderDeviceId"),
    requiredKey<&DirectMessageEntry::receiverAlias>("receiverAlias"),
    requiredKey<&DirectMessageEntry::receiverDeviceId>("receiverDeviceId"),
    requiredKey<&DirectMessageEntry::status>("status"),
    {"timestamp", writeTimestamp, readTimestamp},
    defaultedKey<&DirectMessageEntry::base64Encoded>("base64Encoded"),
};

}  // namespace

OrderedJson DirectMessageEntry::toJson() const { return writeRecord(*this, kDirectMessageFields); }

Result<DirectMessageEntry> DirectMessageEntry::fromJson(const OrderedJson& json) {
    return readRecord<DirectMessageEntry>(json, QStringLiteral("DirectMessageEntry"), kDirectMessageFields);
}

Result<DirectMessageEntry> buildDirectMessage(int messageType, const Device& receiver, const Device& sender,
                                              const QString& data, bool base64Encoded) {
    // Both ids are dereferenced below, so these checks must come first.
    if (!sender.did) return Error{QStringLiteral("DirectMessageEntry: the sending device has no device id")};
    if (!receiver.did) return Error{QStringLiteral("DirectMessageEntry: the receiving device has no device id")};
    DirectMessageEntry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.messageType = messageType;
    entry.data = data;
    entry.senderAlias = sender.alias;
    entry.senderDeviceId = *sender.did;
    entry.receiverAlias = receiver.alias;
    entry.receiverDeviceId = *receiver.did;
    entry.status = DirectMessageEntry::sending;
    entry.timestamp = QDateTime::currentDateTime();
    // Only records how `data` is already written; nothing is encoded here. A caller that passes
    // true for the text "hi" must hand over "aGk=".
    entry.base64Encoded = base64Encoded;
    return entry;
}

Result<DirectMessageEntry> buildTextMessage(const Device& receiver, const Device& sender, const QString& text) {
    return buildDirectMessage(DirectMessageEntry::text, receiver, sender, text);
}

Result<DirectMessageEntry> buildClipboardMessage(const Device& receiver, const Device& sender, const QString& text,
                                                 bool base64Encoded) {
    return buildDirectMessage(DirectMessageEntry::clipboard, receiver, sender, text, base64Encoded);
}

}  // namespace qm
