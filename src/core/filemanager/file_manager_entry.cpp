/*
 * Turns a LAN history row into a list entry and tests whether a path holds a file.
 */
#include "core/filemanager/file_manager_entry.h"

#include <QFileInfo>

namespace qm {

bool fileExistsAt(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

bool FileManagerEntry::isEntryExist() const { return fileExistsAt(path); }

FileManagerEntry FileManagerEntry::fromParcelnet(const MessageEntityTbData& row) {
    // A type name that does not parse makes the entry FileType::other.
    return {row.fileName,
            row.path,
            parseFileTypeName(row.fileType).value_or(FileType::other),
            row.fileSize,
            row.timestamp,
            FileManagerEntrySource::localNetwork,
            row};
}

}  // namespace qm
