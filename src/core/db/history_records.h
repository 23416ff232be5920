#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// The LAN history entries as the history table stores them. The LAN layer converts its own
// entry records to and from these; file kinds travel as their names ("image", "video", ...).

// A direct text or clipboard message between two LAN devices.
struct DirectMessageRecord {
    QString id = {};
    qint64 messageType = 0;
    QString data = {};
    QString senderAlias = {};
    QString senderDeviceId = {};
    QString receiverAlias = {};
    QString receiverDeviceId = {};
    qint64 status = 0;
    QDateTime timestamp = {};
    bool base64Encoded = false;

    bool operator==(const DirectMessageRecord&) const = default;
};

// A file received over the LAN.
struct ReceivedFileRecord {
    QString id = {};
    QString fileName = {};
    QString fileType = {};
    std::optional<QString> mediaId = {};
    std::optional<QString> path = {};
    bool savedToGallery = false;
    qint64 fileSize = 0;
    QString senderAlias = {};
    std::optional<QString> senderDeviceId = {};
    QDateTime timestamp = {};

    bool operator==(const ReceivedFileRecord&) const = default;
};

// A file sent over the LAN.
struct SentFileRecord {
    QString id = {};
    QString fileName = {};
    QString fileType = {};
    std::optional<QString> path = {};
    qint64 fileSize = 0;
    QString receiverAlias = {};
    std::optional<QString> receiverDeviceId = {};
    QDateTime timestamp = {};
    qint64 status = 0;  // how the upload ended; 0 is sent, which every older row holds

    bool operator==(const SentFileRecord&) const = default;
};

}  // namespace qm
