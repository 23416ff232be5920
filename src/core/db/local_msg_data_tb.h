#pragma once

#include "core/db/row_forms.h"
#include "core/db/table_ops.h"
#include "core/db/write_set.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// local_msg_data_tb: one row per cloud message.
struct LocalMsgDataTbData {
    qint64 id = 0;
    QString msgId = {};
    qint64 msgType = 0;
    qint64 sourceType = 0;
    QString msgData = {};
    QString senderDeviceId = {};
    QString receiverDeviceId = {};
    QString chatSearchKey = {};
    QDateTime timestamp = {};
    qint64 userId = 0;
    qint64 status = 0;

    bool operator==(const LocalMsgDataTbData&) const = default;
    static const TableLayout& table();
    static LocalMsgDataTbData fromCells(const Cells& cells);
    Cells toCells() const;
};

// The write set of local_msg_data_tb. Insert form: msgId, msgType, msgData, timestamp, userId and
// status required; the others take their column defaults when absent.
struct LocalMsgDataTbCompanion {
    std::optional<qint64> id = {};
    std::optional<QString> msgId = {};
    std::optional<qint64> msgType = {};
    std::optional<qint64> sourceType = {};
    std::optional<QString> msgData = {};
    std::optional<QString> senderDeviceId = {};
    std::optional<QString> receiverDeviceId = {};
    std::optional<QString> chatSearchKey = {};
    std::optional<QDateTime> timestamp = {};
    std::optional<qint64> userId = {};
    std::optional<qint64> status = {};

    bool operator==(const LocalMsgDataTbCompanion&) const = default;
    WriteSet toWriteSet() const;
};

}  // namespace qm
