/*
 * Builds direct messages between two devices and converts them to and from JSON. The text and
 * clipboard builders both go through buildDirectMessage, which adds a new id, the current time and
 * the sending status. toJson and fromJson share their key names, so a change to one has to be made
 * in the other.
 */
#include "core/cloud/direct_message_entry.h"

#include "core/foundation/local_time_text.h"
#include "core/foundation/device.h"

#include <QUuid>

namespace qm {

QString DirectMessageEntry::toString() const {
    return describeRecord(QStringLiteral("DirectMessageEntry"), toJson());
}

OrderedJson DirectMessageEntry::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["id"] = toJsonText(id);
    json["messageType"] = messageType;
    json["data"] = toJsonText(data);
    json["senderAlias"] = toJsonText(senderAlias);
    json["senderDeviceId"] = toJsonText(senderDeviceId);
    json["receiverAlias"] = toJsonText(receiverAlias);
    json["receiverDeviceId"] = toJsonText(receiverDeviceId);
    json["status"] = status;
    json["timestamp"] = toJsonText(isoLocalText(timestamp));
    json["base64Encoded"] = base64Encoded;
    return json;
}

Result<DirectMessageEntry> DirectMessageEntry::fromJson(const OrderedJson& json) {
    // The reader remembers a failure, so the fields are read in a row and checked together at the
    // end.
    JsonFields f(json, QStringLiteral("DirectMessageEntry"));
    DirectMessageEntry entry;
    entry.id = f.requiredText("id");
    entry.messageType = f.requiredInt32("messageType");
    entry.data = f.requiredText("data");
    entry.senderAlias = f.requiredText("senderAlias");
    entry.senderDeviceId = f.requiredText("senderDeviceId");
    entry.receiverAlias = f.requiredText("receiverAlias");
    entry.receiverDeviceId = f.requiredText("receiverDeviceId");
    entry.status = f.requiredInt32("status");
    const QString timestamp = f.requiredText("timestamp");
    // Optional, unlike the other fields: a record without it is read as not encoded.
    entry.base64Encoded = f.optionalBool("base64Encoded").value_or(false);
    // The time is parsed only if every field was read, so a missing timestamp is not also reported
    // as malformed.
    if (!f.failed()) {
        entry.timestamp = parseIsoLocal(timestamp);
        if (!entry.timestamp.isValid()) f.fail("timestamp", QStringLiteral("is not an ISO-8601 date-time"));
    }
    if (f.failed()) return f.error();
    return entry;
}

Result<DirectMessageEntry> buildDirectMessage(int messageType, const Device& receiver, const Device& sender,
                                              const QString& data, bool base64Encoded) {
    // A device may lack an id but an entry may not; both ids are dereferenced below, so these
    // checks must come first.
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
    entry.base64Encoded = base64Encoded;
    return entry;
}

Result<DirectMessageEntry> buildTextMessage(const Device& receiver, const Device& sender, const QString& text) {
    return buildDirectMessage(DirectMessageEntry::text, receiver, sender, text);
}

Result<DirectMessageEntry> buildClipboardMessage(const Device& receiver, const Device& sender, const QString& text,
                                                 bool base64Encoded) {
    // The flag is only recorded here; the caller passes text already in the form it states.
    return buildDirectMessage(DirectMessageEntry::clipboard, receiver, sender, text, base64Encoded);
}

}  // namespace qm
