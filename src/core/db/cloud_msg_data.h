#pragma once

#include "core/db/local_msg_data_tb.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"

#include <QDateTime>
#include <QString>

namespace qm {

// One cloud message. Texts and file lists travel Base64-encoded between devices and the backend
// and are held here plain.
struct CloudMsgData {
    QString msgId = {};
    qint64 msgType = 0;     // 0 text, 1 files, 1000..1002 device events, 1003/1004 address detection
    qint64 sourceType = 0;  // 0 from the cloud, 1 a recorded LAN transfer (never sent)
    QString msgData = {};
    QDateTime timestamp = {};
    QString senderDeviceId = {};
    QString receiverDeviceId = {};  // "all": every own device
    QString chatSearchKey = QStringLiteral("all");

    bool operator==(const CloudMsgData&) const = default;

    // The insert row of the local cloud-message table with every message field present.
    LocalMsgDataTbCompanion toLocalMsg(qint64 userId, qint64 status) const;

    // All eight keys; the timestamp as milliseconds since the epoch.
    OrderedJson toJson() const;
    // `sourceType` missing or null reads 0, `chatSearchKey` missing or null reads "all".
    static Result<CloudMsgData> fromJson(const OrderedJson& json);
};

}  // namespace qm
