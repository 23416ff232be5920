#pragma once

#include "core/foundation/result.h"
#include "core/lan/file_dto.h"
#include "core/foundation/file_type.h"
#include "core/lan/send_outcome.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <optional>

namespace qm {

// One entry of the pending-send list: a file on disk, or a text typed in this run, which also
// has a file but keeps its bytes. A value: copy it and change fields to make a changed record.
struct CrossFile {
    std::optional<QString> id;  // kept from the source (library asset id, cloud file id)
    QString name;               // offered name; "folder/relative/path" for a file from a folder
    FileType fileType = FileType::other;
    qint64 size = 0;
    std::optional<QByteArray> thumbnail;
    std::optional<QString> asset;  // the photo-library entry it came from
    std::optional<QString> path;
    std::optional<QByteArray> bytes;  // only on texts typed in this run
    std::optional<qint64> lastModifiedMilli;
    // Why the last send did not deliver it; such an entry waits until the user sends it again.
    std::optional<SendOutcome> notSent;

    bool operator==(const CrossFile&) const = default;
    // Every field by name, for log lines; byte fields by their length.
    QString toString() const;
};

size_t qHash(const CrossFile& file, size_t seed = 0);

// The wire description of a chosen entry, offered under `id`; no hash.
FileDto toFileDto(const CrossFile& file, const QString& id, const std::optional<QString>& preview, bool legacy);

// The modification time of the file at `path` in milliseconds since the epoch; none when there
// is no path, no such file or no readable time.
std::optional<qint64> getFileLastModifiedMilli(const std::optional<QString>& path);

// A file taken by its path: named by its last segment, its kind guessed from that name, its size
// and time read from disk. Fails when the path names no readable file.
Result<CrossFile> convertFilePath(const QString& path);
// The same for a file already looked up.
Result<CrossFile> convertFile(const QFileInfo& file);

}  // namespace qm
