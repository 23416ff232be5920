#pragma once

#include "core/db/row_forms.h"
#include "core/db/table_ops.h"
#include "core/db/write_set.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// message_entity_tb: the LAN history, one row per direct text, received file or sent file.
struct MessageEntityTbData {
    qint64 entityId = 0;
    QString msgEntityType = {};  // "txt", "fileReceive" or "fileSend"
    QString id = {};             // message id; at most one row per id
    QString fileName = {};
    QString fileType = {};  // name of the file's kind ("image", "video", ...); empty for a text
    QString mediaId = {};
    QString path = {};
    bool savedToGallery = false;
    qint64 fileSize = 0;
    QString data = {};
    qint64 status = 0;
    qint64 messageType = 0;
    bool base64Encoded = false;
    QString senderAlias = {};
    QString senderDeviceId = {};
    QString receiverAlias = {};
    QString receiverDeviceId = {};
    QDateTime timestamp = {};

    bool operator==(const MessageEntityTbData&) const = default;
    static const TableLayout& table();
    static MessageEntityTbData fromCells(const Cells& cells);
    Cells toCells() const;
};

struct MessageEntityTbCompanion {
    std::optional<qint64> entityId = {};
    std::optional<QString> msgEntityType = {};
    std::optional<QString> id = {};
    std::optional<QString> fileName = {};
    std::optional<QString> fileType = {};
    std::optional<QString> mediaId = {};
    std::optional<QString> path = {};
    std::optional<bool> savedToGallery = {};
    std::optional<qint64> fileSize = {};
    std::optional<QString> data = {};
    std::optional<qint64> status = {};
    std::optional<qint64> messageType = {};
    std::optional<bool> base64Encoded = {};
    std::optional<QString> senderAlias = {};
    std::optional<QString> senderDeviceId = {};
    std::optional<QString> receiverAlias = {};
    std::optional<QString> receiverDeviceId = {};
    std::optional<QDateTime> timestamp = {};

    bool operator==(const MessageEntityTbCompanion&) const = default;
    WriteSet toWriteSet() const;
};

}  // namespace qm
