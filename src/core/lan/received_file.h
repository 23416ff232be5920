#pragma once

#include "core/foundation/result.h"
#include "core/net/body_sink.h"
#include "core/net/queued_file_writer.h"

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

// Sets the modification time of the file at `path` (milliseconds since the epoch).
Status setModificationTime(const QString& path, qint64 milliseconds);

struct SaveFileOptions {
    std::optional<qint64> lastModifiedMilli;  // restored as the modification time
    // Bytes written so far; at most once per 100 ms and once more with the total at the end.
    std::function<void(qint64 written)> onProgress;
    // How the modification time is restored (some file systems refuse it).
    std::function<Status(const QString& path, qint64 milliseconds)> restoreModificationTime = setModificationTime;
    // The path the file was created at; called on the disk thread.
    std::function<void(const QString& path)> onCreated;
};

// The sink an upload goes to. On the disk thread it creates the file for the offered name below
// the destination (as createReceivedFile does) and writes the body into it, so neither the file
// system nor the disk ever stalls the application thread; `onProgress` runs on the thread of
// `context`. When the body ends it closes the file and restores the modification time (a file
// system that refuses that keeps the file: the time is only logged as not set); when the file
// cannot be made, or the body or a write fails, it removes what was written instead.
class ReceivedFileSink final : public BodySink {
public:
    ReceivedFileSink(const QString& destination, const QString& desiredName, SaveFileOptions options, QObject* context);

    SinkRoom write(std::string_view chunk, std::function<void()> resume) override;
    void finish(Status bodyStatus, std::function<void(Status)> done) override;

    // Where the file was created: empty until then. Read it once the body's outcome has arrived.
    QString path() const;

    struct Saving;

private:
    std::function<void(Status)> completion(std::function<void(Status)> done) const;

    std::shared_ptr<Saving> saving_;
    QueuedFileWriter writer_;
};

}  // namespace qm
