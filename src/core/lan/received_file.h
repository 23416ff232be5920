#pragma once

#include "core/foundation/result.h"
#include "core/net/body_sink.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

// A file created for an upload: its path and the open descriptor the body goes to.
struct CreatedFile {
    QString path;
    int fd = -1;
};

// The folders and the file name of a name to save under, or why it is refused: "..", ".", empty
// parts, absolute paths, drive prefixes, NUL and control characters.
Result<QStringList> splitReceivedName(const QString& name);

// Creates the file for an offered name (possibly with "/"-separated folders) below `destination`.
// Refuses names that could leave the destination or that no file can carry: "..", ".", empty
// parts, absolute paths, drive prefixes, NUL and control characters. Folders are made as needed
// and the final folder is checked to lie inside the destination (symbolic links included). The
// file is created exclusively: a taken name moves on to withCount(name, 2), 3, ..., so no
// existing file is ever truncated or replaced.
Result<CreatedFile> createReceivedFile(const QString& destination, const QString& desiredName);

struct SaveFileOptions {
    std::optional<qint64> lastModifiedMilli;  // restored as the modification time
    // Bytes written so far; at most once per 100 ms and once more with the total at the end.
    std::function<void(qint64 written)> onProgress;
};

// The sink that writes an upload into `file` off the application thread (a small body that came
// with its request is written at once, where it is handed over); `onProgress` runs on the thread
// of `context`. When the body ends it closes the file and restores the modification
// time; when the body or a write fails it removes the partly written file instead.
std::shared_ptr<BodySink> saveFile(const CreatedFile& file, SaveFileOptions options, QObject* context);

}  // namespace qm
