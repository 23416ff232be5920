#include "core/lan/received_file.h"

#include "core/foundation/errno_text.h"
#include "core/foundation/file_names.h"
#include "core/foundation/local_disk.h"
#include "core/foundation/logger.h"
#include "core/foundation/outside_name.h"
#include "core/foundation/peer_text.h"
#include "core/foundation/thread_bridge.h"
#include "core/lan/numbered_names.h"
#include "core/lan/partial_uploads.h"
#include "core/net/file_write.h"
#include "core/net/queued_file_writer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

const Logger fileSaverLog(QStringLiteral("FileSaver"));
const Logger receiveLog(QStringLiteral("ReceiveController"));

constexpr int kMaxNumberedNames = 100000;
constexpr int kPartialNameAttempts = 16;
// A small file's save on the thread that has its body takes well under a millisecond on a local
// disk; one that took this long stalled that thread, and the later ones go to the disk thread.
constexpr auto kQuickSaveTime = std::chrono::milliseconds(20);

// A new file for received bytes in an open folder; never follows a link planted at the name and
// never opens a file that exists.
int createExclusively(const ReceiveTarget& target, const QString& name) {
    return ::openat(target.folderFd->get(), QFile::encodeName(name).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
}

// The numbers given to received files, for every sender and session of the process.
NumberedNames& receivedNames() {
    static NumberedNames names;
    return names;
}

bool existsIn(const ReceiveTarget& target, const QString& name) {
    struct stat entry {};
    return ::fstatat(target.folderFd->get(), QFile::encodeName(name).constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
}

// Gives a file its name in the target's folder: the first free one of the target's name,
// withCount(name, 2), 3, ..., never replacing a file (see NumberedNames). `place` makes one name (0,
// or -1 with errno, EEXIST when the name is taken); `failed` says why it could not, given the path
// it tried.
Result<QString> placeUnderFreeName(const ReceiveTarget& target, const std::function<int(const QString& name)>& place,
                                   const std::function<Error(const QString& path)>& failed) {
    const NumberedNames::Outcome outcome = receivedNames().place(
        target.folder, target.fileName, {place, [&](const QString& name) { return existsIn(target, name); }},
        kMaxNumberedNames);
    if (outcome.placed) return target.pathFor(outcome.count);
    if (outcome.count != 0) return failed(target.pathFor(outcome.count));
    return Error{QStringLiteral("No free name for %1 in %2").arg(target.fileName, target.folder)};
}

// Enters the folder `name` of the open folder `parent`, made if missing, never through a link.
Result<UniqueFd> enterFolder(const UniqueFd& parent, const QString& name, const QString& shownPath) {
    const QByteArray encoded = QFile::encodeName(name);
    if (::mkdirat(parent.get(), encoded.constData(), 0777) != 0 && errno != EEXIST) {
        const QString why = errnoText();
        receiveLog.info(QStringLiteral("创建目录失败：") + peerText(shownPath) + QStringLiteral(": ") + why);
        return Error{QStringLiteral("Could not create the folder %1: %2").arg(shownPath, why)};
    }
    UniqueFd folder(::openat(parent.get(), encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.valid()) return folder;
    if (errno == ELOOP) return Error{QStringLiteral("The folder %1 is a link; received files stay inside the destination").arg(shownPath)};
    if (errno == ENOTDIR) return Error{QStringLiteral("%1 is not a folder").arg(shownPath)};
    return Error{QStringLiteral("Could not open the folder %1: %2").arg(shownPath, errnoText())};
}

std::optional<std::uint64_t> maxBodyBytes(std::optional<qint64> expectedBytes) {
    if (!expectedBytes) return std::nullopt;
    return static_cast<std::uint64_t>(std::max<qint64>(*expectedBytes, 0));
}

}  // namespace

void discardReceivedFile(const QString& path) {
    if (path.isEmpty()) return;
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        fileSaverLog.warning(QStringLiteral("Could not delete file"), errnoText());
}

Status setModificationTime(const QString& path, qint64 milliseconds) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0));
    times[1].tv_nsec = static_cast<long>(((milliseconds % 1000) + 1000) % 1000) * 1000000L;
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return Error{QStringLiteral("Could not set the modification time: ") + errnoText()};
    return {};
}

QString ReceiveTarget::nameFor(int attempt) const { return attempt == 1 ? fileName : withCount(fileName, attempt); }

QString ReceiveTarget::pathFor(int attempt) const { return folder + u'/' + nameFor(attempt); }

Result<std::shared_ptr<const UniqueFd>> ReceiveDestination::open() {
    const std::lock_guard lock(mutex_);
    struct stat folder {};
    // A folder removed since it was opened takes no new files: it is made again, as if new.
    if (!folder_ || ::fstat(folder_->get(), &folder) != 0 || folder.st_nlink == 0) {
        folder_.reset();
        if (!QFileInfo(path_).isDir() && !QDir().mkpath(path_))
            receiveLog.info(QStringLiteral("创建目录失败：") + QStringLiteral("could not create ") + peerText(path_));
        UniqueFd opened(::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!opened.valid()) return Error{QStringLiteral("Could not open the destination %1: %2").arg(path_, errnoText())};
        localDisk_ = isOnLocalDisk(opened.get());
        folder_ = std::make_shared<const UniqueFd>(std::move(opened));
    }
    return folder_;
}

bool ReceiveDestination::savesQuickly() const {
    const std::lock_guard lock(mutex_);
    return folder_ && localDisk_ && !slow_;
}

void ReceiveDestination::saved(std::chrono::steady_clock::duration took) {
    if (took < kQuickSaveTime) return;
    const std::lock_guard lock(mutex_);
    slow_ = true;
}

Result<ReceiveTarget> prepareReceiveTarget(const QString& destination, const QString& desiredName) {
    ReceiveDestination folder(destination);
    return prepareReceiveTarget(folder, desiredName);
}

Result<ReceiveTarget> prepareReceiveTarget(ReceiveDestination& destination, const QString& desiredName) {
    if (const Result<QString> inside = pathInFolder(destination.path(), desiredName, OutsideName::relativePath); !inside)
        return inside.error();
    const Result<QStringList> parts = outsideNameParts(desiredName, OutsideName::relativePath);
    if (!parts) return parts.error();
    QString folder = destination.path();
    for (qsizetype i = 0; i + 1 < parts->size(); ++i) folder += u'/' + parts->at(i);
    receiveLog.info(QStringLiteral("创建路径：") + peerText(folder));
    Result<std::shared_ptr<const UniqueFd>> destinationFd = destination.open();
    if (!destinationFd) return destinationFd.error();
    std::shared_ptr<const UniqueFd> opened = std::move(destinationFd).value();
    QString shownPath = destination.path();
    for (qsizetype i = 0; i + 1 < parts->size(); ++i) {
        shownPath += u'/' + parts->at(i);
        Result<UniqueFd> entered = enterFolder(*opened, parts->at(i), shownPath);
        if (!entered) return entered.error();
        opened = std::make_shared<const UniqueFd>(std::move(entered).value());
    }
    return ReceiveTarget{folder, parts->last(), std::move(opened)};
}

Result<CreatedFile> createReceivedFile(const QString& destination, const QString& desiredName) {
    const Result<ReceiveTarget> target = prepareReceiveTarget(destination, desiredName);
    if (!target) return target.error();
    int fd = -1;
    const Result<QString> path = placeUnderFreeName(
        *target,
        [&](const QString& name) {
            fd = createExclusively(*target, name);
            return fd >= 0 ? 0 : -1;
        },
        [](const QString& tried) { return Error{QStringLiteral("Could not create %1: %2").arg(tried, errnoText())}; });
    if (!path) return path.error();
    return CreatedFile{*path, fd};
}

Result<CreatedFile> createPartialFile(const ReceiveTarget& target) {
    // The random part makes a taken name all but impossible; a few tries cover the rest.
    for (int attempt = 0; attempt < kPartialNameAttempts; ++attempt) {
        const QString name = newPartialUploadName();
        const QString path = target.folder + u'/' + name;
        const int fd = createNotedPartialUpload(path, [&] { return createExclusively(target, name); });
        if (fd >= 0) return CreatedFile{path, fd};
        if (errno == ECANCELED) return Error{QStringLiteral("The program is ending")};
        if (errno != EEXIST) return Error{QStringLiteral("Could not create %1: %2").arg(path, errnoText())};
    }
    return Error{QStringLiteral("No free partial file name in %1").arg(target.folder)};
}

Result<QString> placeCompleteFile(const QString& partialName, const ReceiveTarget& target) {
    const int folder = target.folderFd->get();
    const QByteArray from = QFile::encodeName(partialName);
    const auto rename = [&](const QString& name) {
        const QByteArray to = QFile::encodeName(name);
        if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return -1;
        // A file system without the no-replace rename: a hard link fails the same way on a taken name.
        if (::linkat(folder, from.constData(), folder, to.constData(), 0) != 0) return -1;
        ::unlinkat(folder, from.constData(), 0);
        return 0;
    };
    return placeUnderFreeName(target, rename, [&](const QString& path) {
        return Error{QStringLiteral("Could not rename %1 to %2: %3").arg(target.folder + u'/' + partialName, path, errnoText())};
    });
}

// The hidden file an upload's bytes go to until they are all there.
struct PartialReceivedFile {
    ReceiveTarget target;
    QString path;  // empty until it is made
    QString name;  // its name in the target's folder
};

namespace {

// Makes the partial file of the target (see createPartialFile) into `partial`; its open descriptor.
Result<int> openPartialFile(ReceiveTarget target, const SaveFileOptions& options, PartialReceivedFile& partial) {
    const Result<CreatedFile> created = createPartialFile(target);
    if (!created) return created.error();
    partial.target = std::move(target);
    partial.path = created->path;
    partial.name = QFileInfo(created->path).fileName();
    if (options.onCreated) options.onCreated(created->path);
    return created->fd;
}

// What follows a written and closed partial file of `written` bytes: its modification time and its
// final name, or its removal after a failure. Where the complete file lies, or why there is none.
Result<QString> completePartialFile(Status outcome, PartialReceivedFile& partial, qint64 written, const SaveFileOptions& options) {
    // A body that ended early (an HTTP/1.0 upload closed without a length, a chunked one cut at a
    // chunk's end) arrived "whole" for the server, but it is not the file.
    if (outcome.ok() && options.expectedBytes && written < *options.expectedBytes)
        outcome = Error{QStringLiteral("The body ended after %1 of the %2 bytes offered").arg(written).arg(*options.expectedBytes)};
    if (outcome.ok() && options.lastModifiedMilli) {
        // The bytes are all there: a time the file system will not take costs only the time.
        if (const Status restored = options.restoreModificationTime(partial.path, *options.lastModifiedMilli); !restored)
            fileSaverLog.warning(QStringLiteral("Could not set the modification time of ") + peerText(partial.path),
                                 peerText(restored.error().message));
    }
    Result<QString> placed = outcome.ok() ? placeCompleteFile(partial.name, partial.target) : Result<QString>(outcome.error());
    if (!placed && ::unlinkat(partial.target.folderFd->get(), QFile::encodeName(partial.name).constData(), 0) != 0 &&
        errno != ENOENT)
        fileSaverLog.warning(QStringLiteral("Could not delete file"), errnoText());
    partial.target.folderFd.reset();
    forgetPartialUpload(partial.path);
    return placed;
}

// The whole body through a partial file, as the sink writes it.
Result<SavedFile> saveThroughPartialFile(ReceiveTarget target, std::string_view body, const SaveFileOptions& options) {
    PartialReceivedFile partial;
    const Result<int> fd = openPartialFile(std::move(target), options, partial);
    if (!fd) return fd.error();
    std::uint64_t written = 0;
    const std::optional<Error> notWritten = writeAllTo(*fd, body, written);
    const std::optional<Error> notClosed = closeWritten(*fd);
    Status outcome;
    if (notWritten) outcome = *notWritten;
    else if (notClosed) outcome = *notClosed;
    Result<QString> placed = completePartialFile(std::move(outcome), partial, static_cast<qint64>(written), options);
    if (!placed) return placed.error();
    return SavedFile{std::move(placed).value(), static_cast<qint64>(written)};
}

// The whole body into a file without a name (O_TMPFILE) that is named once it holds every byte:
// one name made in the folder instead of a hidden one made, renamed and noted, and nothing left
// behind if the process ends meanwhile. Nothing where the file system or the kernel cannot do
// that, or the body could not be written there, and the caller takes the partial file's way.
std::optional<Result<SavedFile>> saveThroughUnnamedFile(const ReceiveTarget& target, std::string_view body,
                                                        const SaveFileOptions& options) {
    UniqueFd file(::openat(target.folderFd->get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    if (!file.valid()) return std::nullopt;
    std::uint64_t written = 0;
    if (writeAllTo(file.get(), body, written)) return std::nullopt;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
    const int folder = target.folderFd->get();
    bool unavailable = false;  // naming it failed for another reason than a taken name
    const Result<QString> named = placeUnderFreeName(
        target,
        [&](const QString& to) {
            return ::linkat(AT_FDCWD, self.constData(), folder, QFile::encodeName(to).constData(), AT_SYMLINK_FOLLOW);
        },
        [&](const QString&) {
            unavailable = true;
            return Error{};
        });
    if (unavailable) return std::nullopt;
    if (!named) return named.error();
    if (options.onCreated) options.onCreated(*named);
    if (const std::optional<Error> notClosed = closeWritten(file.release())) {
        if (::unlink(QFile::encodeName(*named).constData()) != 0 && errno != ENOENT)
            fileSaverLog.warning(QStringLiteral("Could not delete file"), errnoText());
        return Result<SavedFile>(*notClosed);
    }
    if (options.lastModifiedMilli) {
        if (const Status restored = options.restoreModificationTime(*named, *options.lastModifiedMilli); !restored)
            fileSaverLog.warning(QStringLiteral("Could not set the modification time of ") + peerText(*named),
                                 peerText(restored.error().message));
    }
    return SavedFile{*named, static_cast<qint64>(written)};
}

}  // namespace

Result<SavedFile> saveWholeFile(ReceiveDestination& destination, const QString& desiredName, std::string_view body,
                                const SaveFileOptions& options) {
    if (options.expectedBytes && static_cast<qint64>(body.size()) > *options.expectedBytes)
        return Error{QStringLiteral("The body is longer than the %1 bytes expected").arg(*options.expectedBytes)};
    if (options.expectedBytes && static_cast<qint64>(body.size()) < *options.expectedBytes)
        return Error{QStringLiteral("The body ended after %1 of the %2 bytes offered").arg(body.size()).arg(*options.expectedBytes)};
    Result<ReceiveTarget> target = prepareReceiveTarget(destination, desiredName);
    if (!target) return target.error();
    if (std::optional<Result<SavedFile>> saved = saveThroughUnnamedFile(*target, body, options)) return std::move(*saved);
    return saveThroughPartialFile(std::move(target).value(), body, options);
}

struct ReceivedFileSink::Saving {
    // Throttles the progress reports of the writer thread and carries them to the application.
    class Progress {
    public:
        Progress(std::function<void(qint64)> onProgress, QObject* context)
            : onProgress_(std::move(onProgress)), context_(context) {}

        void report(qint64 written) {
            last_ = written;
            const auto now = std::chrono::steady_clock::now();
            if (now - lastReport_ < std::chrono::milliseconds(100)) return;
            lastReport_ = now;
            if (!onProgress_ || context_.gone()) return;
            context_.post([onProgress = onProgress_, written] { onProgress(written); });
        }
        qint64 last() const { return last_; }

    private:
        std::function<void(qint64)> onProgress_;
        ThreadTarget context_;
        std::chrono::steady_clock::time_point lastReport_ = std::chrono::steady_clock::now();
        qint64 last_ = 0;
    };

    Saving(SaveFileOptions saveOptions, QObject* context)
        : progress(std::exchange(saveOptions.onProgress, nullptr), context), options(std::move(saveOptions)) {}

    Progress progress;  // disk thread only
    const SaveFileOptions options;  // without its progress, which went to `progress`
    PartialReceivedFile partial;  // disk thread only

    mutable std::mutex mutex;
    QString path;  // where the complete file lies; guarded by `mutex`
    qint64 written = 0;  // guarded by `mutex`
    bool bodyCut = false;  // guarded by `mutex`
};

ReceivedFileSink::ReceivedFileSink(const QString& destination, const QString& desiredName, SaveFileOptions options,
                                   QObject* context)
    : ReceivedFileSink(std::make_shared<ReceiveDestination>(destination), desiredName, std::move(options), context) {}

ReceivedFileSink::ReceivedFileSink(std::shared_ptr<ReceiveDestination> destination, const QString& desiredName,
                                   SaveFileOptions options, QObject* context)
    : saving_(std::make_shared<Saving>(std::move(options), context)),
      writer_(
          [saving = saving_, destination = std::move(destination), desiredName]() -> Result<int> {
              Result<ReceiveTarget> target = prepareReceiveTarget(*destination, desiredName);
              if (!target) return target.error();
              return openPartialFile(std::move(target).value(), saving->options, saving->partial);
          },
          QueuedFileWriter::Options{4 * 1024 * 1024,
                                    [saving = saving_](std::uint64_t written) {
                                        saving->progress.report(static_cast<qint64>(written));
                                    },
                                    maxBodyBytes(saving_->options.expectedBytes)}) {}

SinkRoom ReceivedFileSink::write(std::string_view chunk, std::function<void()> resume) {
    return writer_.write(chunk, std::move(resume));
}

SinkRoom ReceivedFileSink::writeChunk(PooledChunk chunk, const std::function<void()>& resume) {
    return writer_.writeChunk(std::move(chunk), resume);
}

void ReceivedFileSink::finish(Status bodyStatus, std::function<void(Status)> done) {
    {
        const std::lock_guard lock(saving_->mutex);
        saving_->bodyCut = !bodyStatus.ok();
    }
    writer_.finish(std::move(bodyStatus), completion(std::move(done)));
}

bool ReceivedFileSink::bodyCut() const {
    const std::lock_guard lock(saving_->mutex);
    return saving_->bodyCut;
}

QString ReceivedFileSink::path() const {
    const std::lock_guard lock(saving_->mutex);
    return saving_->path;
}

qint64 ReceivedFileSink::written() const {
    const std::lock_guard lock(saving_->mutex);
    return saving_->written;
}

// What follows the written and closed partial file, on the disk thread (see completePartialFile);
// then `done` with the outcome.
std::function<void(Status)> ReceivedFileSink::completion(std::function<void(Status)> done) const {
    return [saving = saving_, done = std::move(done)](Status outcome) {
        if (saving->partial.path.isEmpty()) {  // no file was made
            if (done) done(outcome);
            return;
        }
        const qint64 written = saving->progress.last();
        Result<QString> placed = completePartialFile(std::move(outcome), saving->partial, written, saving->options);
        if (placed) {
            const std::lock_guard lock(saving->mutex);
            saving->path = *placed;
            saving->written = written;
        }
        const Status placedStatus = placed ? Status() : Status(placed.error());
        if (done) done(placedStatus);
        if (placed && saving->options.onPlaced) saving->options.onPlaced();
    };
}

}  // namespace qm
