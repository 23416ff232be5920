/*
 * Holds the files of a cloud file message as plain values and writes them as Qt JSON. The body's
 * conversion calls that of each file and keeps their order, so a body without files gives an empty
 * list.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// One file of a cloud file message.
struct MsgFileData {
    QString fileId;
    QString msgId;
    QString fileName;
    // The code fileTypeCode gives for a type without a code of its own.
    qint64 fileType = 400;
    qint64 fileSize = 0;
    bool noWait = false;
    qint64 maxDownloadTimes = 1;
    // Unset is a state of its own here, apart from false; the same goes for the unset texts below,
    // apart from empty ones.
    std::optional<bool> isUpload;
    std::optional<QString> getUrl;
    std::optional<QString> putUrl;
    std::optional<QString> fileLocalPath;

    bool operator==(const MsgFileData&) const = default;

    QJsonObject toJson() const {
        QJsonObject json{{QStringLiteral("fileId"), fileId},     {QStringLiteral("msgId"), msgId},
                         {QStringLiteral("fileName"), fileName}, {QStringLiteral("fileType"), fileType},
                         {QStringLiteral("fileSize"), fileSize}, {QStringLiteral("noWait"), noWait},
                         {QStringLiteral("maxDownloadTimes"), maxDownloadTimes}};
        // A default QJsonValue is null, so an unset member still appears under its key.
        json.insert(QStringLiteral("isUpload"), isUpload ? QJsonValue(*isUpload) : QJsonValue());
        json.insert(QStringLiteral("getUrl"), getUrl ? QJsonValue(*getUrl) : QJsonValue());
        json.insert(QStringLiteral("putUrl"), putUrl ? QJsonValue(*putUrl) : QJsonValue());
        json.insert(QStringLiteral("fileLocalPath"), fileLocalPath ? QJsonValue(*fileLocalPath) : QJsonValue());
        return json;
    }
};

// The body of a file message: {"files": [...]}.
struct FileMsgReqBody {
    std::vector<MsgFileData> files;

    QJsonObject toJson() const {
        QJsonArray list;
        for (const auto& file : files) list.append(file.toJson());
        return QJsonObject{{QStringLiteral("files"), list}};
    }
};

}  // namespace qm
