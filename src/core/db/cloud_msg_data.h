#pragma once

#include <QDateTime>
#include <QString>

namespace qm {

// One cloud message as the cloud message store hands it over for storing.
struct CloudMsgData {
    QString msgId = {};
    qint64 msgType = 0;     // 0 text, 1 file message
    qint64 sourceType = 0;  // 0 from the cloud, 1 a recorded LAN transfer
    QString msgData = {};
    QDateTime timestamp = {};
    QString senderDeviceId = {};
    QString receiverDeviceId = {};
    QString chatSearchKey = QStringLiteral("all");

    bool operator==(const CloudMsgData&) const = default;
};

}  // namespace qm
