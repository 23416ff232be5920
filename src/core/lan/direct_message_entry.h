#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"

#include <QDateTime>
#include <QString>

namespace qm {

struct Device;

// A text or clipboard message between two devices; its JSON is the whole body of the LAN
// direct-message and sync-clipboard routes.
struct DirectMessageEntry {
    enum Type : int { text = 1, clipboard = 2 };
    enum Status : int { sending = 0, delivered = 1, failed = -1 };

    QString id;
    int messageType = text;
    QString data;  // Base64 of the UTF-8 text when `base64Encoded`
    QString senderAlias;
    QString senderDeviceId;
    QString receiverAlias;
    QString receiverDeviceId;
    int status = sending;
    QDateTime timestamp;  // local time
    bool base64Encoded = false;

    bool operator==(const DirectMessageEntry&) const = default;
    QString toString() const;

    // All ten keys; "timestamp" as local ISO-8601 without a zone, with milliseconds.
    OrderedJson toJson() const;
    // Every key but "base64Encoded" is required; "timestamp" takes any ISO-8601 date-time.
    static Result<DirectMessageEntry> fromJson(const OrderedJson& json);
};

// A new message from `sender` to `receiver`: fresh UUID, status sending, the time of now. Both
// devices must carry a device id.
Result<DirectMessageEntry> buildDirectMessage(int messageType, const Device& receiver, const Device& sender,
                                              const QString& data, bool base64Encoded = false);
Result<DirectMessageEntry> buildTextMessage(const Device& receiver, const Device& sender, const QString& text);
Result<DirectMessageEntry> buildClipboardMessage(const Device& receiver, const Device& sender, const QString& text,
                                                 bool base64Encoded = false);

}  // namespace qm
