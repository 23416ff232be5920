/*
 * Describes a file chosen for sending and builds it from a path on disk. convertFilePath leads to
 * convertFile, which reads name, size and time from the file system; toFileDto later copies what
 * the peer is told about the file. Text and hash forms serve logging and hashed containers.
 */
#include "core/lan/cross_file.h"

#include "core/lan/record_text.h"

#include <QDateTime>
#include <QHash>

namespace qm {

QString CrossFile::toString() const {
    using namespace record_text;
    return QStringLiteral("CrossFile(id: %1, name: %2, fileType: %3, size: %4, thumbnail: %5, asset: %6, path: %7, "
                          "bytes: %8, lastModifiedMilli: %9)")
        .arg(optionalText(id), name, fileTypeNameOf(fileType), QString::number(size), optionalLength(thumbnail),
             optionalText(asset), optionalText(path), optionalLength(bytes),
             optionalNumber(lastModifiedMilli));
}

// Equal files must hash alike, so a field that equality ignores must not be added here. An absent
// id and an empty one give the same hash, which only costs a collision.
size_t qHash(const CrossFile& file, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, file.id.value_or(QString()));
    seed = combine(seed, file.name);
    seed = combine(seed, static_cast<int>(file.fileType));
    seed = combine(seed, file.size);
    seed = combine(seed, file.thumbnail.value_or(QByteArray()));
    seed = combine(seed, file.asset.value_or(QString()));
    seed = combine(seed, file.path.value_or(QString()));
    seed = combine(seed, file.bytes.value_or(QByteArray()));
    seed = combine(seed, file.lastModifiedMilli.value_or(0));
    return combine(seed, file.notSent ? sendOutcomeCode(*file.notSent) : -1);
}

// The id is the caller's, not the one in the file. Path, asset and bytes are not copied into the
// result.
FileDto toFileDto(const CrossFile& file, const QString& id, const std::optional<QString>& preview, bool legacy) {
    FileDto dto;
    dto.id = id;
    dto.fileName = file.name;
    dto.size = file.size;
    dto.fileType = file.fileType;
    dto.preview = preview;
    dto.lastModifiedMilli = file.lastModifiedMilli;
    dto.legacy = legacy;
    return dto;
}

// Gives no time for a missing path, a file that does not exist or a time the file system cannot
// supply, so callers need not tell these apart.
std::optional<qint64> getFileLastModifiedMilli(const std::optional<QString>& path) {
    if (!path) return std::nullopt;
    const QFileInfo info(*path);
    if (!info.exists()) return std::nullopt;
    const QDateTime time = info.lastModified();
    if (!time.isValid()) return std::nullopt;
    return time.toMSecsSinceEpoch();
}

Result<CrossFile> convertFile(const QFileInfo& file) {
    // isFile is false for folders and for paths that do not exist, so both end here.
    if (!file.isFile()) return Error{QStringLiteral("%1 is not a readable file").arg(file.filePath())};
    CrossFile entry;
    entry.name = file.fileName();
    // The type is guessed from the name alone; the content is not opened.
    entry.fileType = guessFileType(entry.name);
    entry.size = file.size();
    entry.path = file.filePath();
    entry.lastModifiedMilli = getFileLastModifiedMilli(entry.path);
    return entry;
}

Result<CrossFile> convertFilePath(const QString& path) { return convertFile(QFileInfo(path)); }

}  // namespace qm
