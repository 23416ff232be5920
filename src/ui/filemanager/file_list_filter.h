#pragma once

#include "core/filemanager/file_manager_entry.h"

#include <QString>

#include <vector>

namespace qm {

enum class FileManagerTabType { all, images, videos, apks, documents, others };
enum class FileSourceType { all, localNetwork, cloudDisk, cloudAssistant };
// Size classes: up to 500 MiB, up to 2 GiB, above.
enum class FileSizeType { all, small, medium, large };

struct FileListFilter {
    FileSourceType source = FileSourceType::all;
    QString search;  // trimmed; empty matches every name
    FileSizeType size = FileSizeType::all;
    FileManagerTabType type = FileManagerTabType::all;

    bool operator==(const FileListFilter&) const = default;

    bool matches(const FileManagerEntry& entry) const;
};

// The entries the filter keeps, in their order.
std::vector<const FileManagerEntry*> getFilteredList(const std::vector<FileManagerEntry>& entries,
                                                     const FileListFilter& filter);

// The folder that holds the file, with the home folder ($HOME, else $USERPROFILE) shown as "~".
QString displayPathOf(const QString& path);

}  // namespace qm
