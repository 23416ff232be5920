#pragma once

#include "core/db/local_file_msg_tb.h"
#include "core/db/message_entity_tb.h"
#include "core/db/pan_local_entity_tb.h"
#include "core/foundation/file_type.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

namespace qm {

// Where a listed file comes from: the LAN history, the cloud file helper or a cloud drive.
enum class FileManagerEntrySource { localNetwork, cloudAssistant, cloudDisk };

// The database row an entry was built from.
using FileManagerRow = std::variant<MessageEntityTbData, LocalFileMsgTbData, PanLocalEntityTbData>;

// One transferred file that still exists on this device.
struct FileManagerEntry {
    QString name;
    QString path;
    FileType fileType = FileType::other;
    int64_t size = 0;
    QDateTime time;
    FileManagerEntrySource source = FileManagerEntrySource::localNetwork;
    FileManagerRow raw;

    bool operator==(const FileManagerEntry&) const = default;

    // Whether a file (not a folder) is at `path` now.
    bool isEntryExist() const;

    // A LAN history row of a sent or received file.
    static FileManagerEntry fromParcelnet(const MessageEntityTbData& row);
};

bool fileExistsAt(const QString& path);

}  // namespace qm
