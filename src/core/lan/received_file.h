#pragma once

#include "core/foundation/result.h"
#include "core/foundation/unique_fd.h"
#include "core/net/body_sink.h"
#include "core/net/queued_file_writer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace qm {

// A file created for an upload: its path and the open descriptor the body goes to.
struct CreatedFile {
    QString path;
    int fd = -1;
};

// Where a file of an offered name (possibly with "/"-separated folders) lands: its folder, open,
// and its name there. Files are made and renamed through the open folder, so a link put in place
// of a folder later cannot lead them elsewhere. The destination's own descriptor is shared by the
// files that land right in it.
struct ReceiveTarget {
    QString folder;
    QString fileName;
    std::shared_ptr<const UniqueFd> folderFd;

    // The name to try the n-th time (from 1): the name itself, then withCount(name, n).
    QString nameFor(int attempt) const;
    QString pathFor(int attempt) const;
};

// The destination folder of a receive session, opened on the disk thread for its first file and
// kept open for the others, rather than looked up again for each. The destination is the user's
// choice: it is made if missing (again when it was removed meanwhile) and its links are followed.
class ReceiveDestination {
public:
    explicit ReceiveDestination(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    // A descriptor of the folder, shared with the session's other files (a copy of it per file cost
    // two system calls), or why there is none.
    Result<std::shared_ptr<const UniqueFd>> open();

    // Whether a small file may be saved here on the thread that has its body rather than on the
    // disk thread: the folder is open already, on a local disk (isOnLocalDisk), and no save made
    // that way took long.
    bool savesQuickly() const;
    // A save on the thread that had the body took `took`; one that took long sends the later ones
    // to the disk thread.
    void saved(std::chrono::steady_clock::duration took);

private:
    const QString path_;
    mutable std::mutex mutex_;
    std::shared_ptr<const UniqueFd> folder_;  // guarded by `mutex_`
    bool localDisk_ = false;                  // guarded by `mutex_`: where `folder_` lies
    bool slow_ = false;                       // guarded by `mutex_`
};

// The target of an offered name below `destination`. Refuses what pathInFolder refuses (a
// relative path): names that could leave the destination or that no file can carry. Below the destination the folders are made and entered one at a
// time without following links, so no folder is ever made outside it.
Result<ReceiveTarget> prepareReceiveTarget(ReceiveDestination& destination, const QString& desiredName);
Result<ReceiveTarget> prepareReceiveTarget(const QString& destination, const QString& desiredName);

// Creates the file for an offered name below `destination` (see prepareReceiveTarget) under its
// final name, exclusively: a taken name moves on to withCount(name, 2), 3, ..., so no existing
// file is ever truncated or replaced.
Result<CreatedFile> createReceivedFile(const QString& destination, const QString& desiredName);

// Creates, exclusively, a hidden file in the target's folder for bytes that are still arriving
// (see partial_uploads.h), noted as such before it exists; nobody takes it for a received file.
Result<CreatedFile> createPartialFile(const ReceiveTarget& target);

// Gives a complete partial file (by its name in the target's folder) its name: the first free one
// of the target's name, withCount(name, 2), 3, ..., never replacing a file, even one that appeared
// meanwhile. Answers the path it got.
Result<QString> placeCompleteFile(const QString& partialName, const ReceiveTarget& target);

// Removes a complete received file whose upload is answered as refused (its session stopped
// before the file was counted): the sender is told it failed, so it is not kept either.
void discardReceivedFile(const QString& path);

// Sets the modification time of the file at `path` (milliseconds since the epoch).
Status setModificationTime(const QString& path, qint64 milliseconds);

struct SaveFileOptions {
    std::optional<qint64> lastModifiedMilli;  // restored as the modification time
    // Bytes written so far, at most once per 100 ms while the body arrives. The total of a
    // complete file is not reported: it comes with the outcome (ReceivedFileSink::written), which
    // saves a hand-off to the application thread per file.
    std::function<void(qint64 written)> onProgress;
    // How the modification time is restored (some file systems refuse it).
    std::function<Status(const QString& path, qint64 milliseconds)> restoreModificationTime = setModificationTime;
    // The path of the partial file the body is written to; called on the disk thread.
    std::function<void(const QString& path)> onCreated;
    // The bytes the file must have (its offered size): a longer body fails and is cut there, and
    // one that ends short of it fails at its end.
    std::optional<qint64> expectedBytes;
    // Called on the disk thread once the complete file is in place and its outcome has been
    // handed on (the sink's `done` has returned).
    std::function<void()> onPlaced;
};

// A complete received file: where it lies and its size.
struct SavedFile {
    QString path;
    qint64 bytes = 0;
};

// Saves a whole body that is in memory as the file of an offered name below `destination`, on the
// calling thread, with the rules of ReceivedFileSink (the first free name, never replacing a file,
// the time restored, nothing left after a failure). The bytes go into a file without a name that
// is named once complete, or, where the file system cannot make one, into a partial file as the
// sink's do. `onCreated` is given the final path in the first case; `onProgress` and `onPlaced`
// are not called.
Result<SavedFile> saveWholeFile(ReceiveDestination& destination, const QString& desiredName, std::string_view body,
                                const SaveFileOptions& options);

// The sink an upload goes to. On the disk thread it creates a partial file in the target folder of
// the offered name below the destination and writes the body into it, so neither the file system
// nor the disk ever stalls the application thread; `onProgress` runs on the thread of `context`.
// When the body ends it closes the file, restores the modification time (a file system that
// refuses that keeps the file: the time is only logged as not set) and renames it to the first
// free name (see placeCompleteFile); when the file cannot be made or placed, the body or a write
// fails, or the body ends short of the expected size, it removes what was written instead.
class ReceivedFileSink final : public BodySink {
public:
    ReceivedFileSink(std::shared_ptr<ReceiveDestination> destination, const QString& desiredName, SaveFileOptions options,
                     QObject* context);
    ReceivedFileSink(const QString& destination, const QString& desiredName, SaveFileOptions options, QObject* context);

    SinkRoom write(std::string_view chunk, std::function<void()> resume) override;
    SinkRoom writeChunk(PooledChunk chunk, const std::function<void()>& resume) override;
    void finish(Status bodyStatus, std::function<void(Status)> done) override;

    // Where the complete file lies: empty until it is placed. Read it once the body's outcome has
    // arrived.
    QString path() const;
    // The bytes of the complete file: 0 until it is placed. Read it once the body's outcome has arrived.
    qint64 written() const;
    // Whether the body stopped before its end (the connection went), rather than the disk failing.
    bool bodyCut() const;

    struct Saving;

private:
    std::function<void(Status)> completion(std::function<void(Status)> done) const;

    std::shared_ptr<Saving> saving_;
    QueuedFileWriter writer_;
};

}  // namespace qm
