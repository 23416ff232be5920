/*
 * Keeps the state of cloud file transfers as rows by file id and runs the transfers in two worker
 * pools, one for uploads and one for downloads. A changed row passes through store, which holds it
 * in rows_, signals and then writes it to the database. New work is stored first, then queued, and
 * notifyTaskQueue gives it to an idle worker. Progress and results come back through callbacks
 * that look the row up again by its id. An upload takes two calls in order: addPreUploadFileMsg
 * creates the row, addUploadFileMsgTask adds the address and queues it.
 */
#include "core/cloud/cloud_file_store.h"

#include "core/cloud/cloud_file_paths.h"
#include "core/foundation/app_thread.h"
#include "core/foundation/outside_name.h"
#include "core/foundation/peer_text.h"
#include "core/i18n/translations.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// Gives a row read from the table the form rows_ holds, so that it can be changed and stored again
// like one created here.
LocalFileMsgTbCompanion fileCompanionOf(const LocalFileMsgTbData& row) {
    LocalFileMsgTbCompanion file;
    file.fileId = row.fileId;
    file.msgId = row.msgId;
    file.fileName = row.fileName;
    file.fileType = row.fileType;
    file.fileSize = row.fileSize;
    file.noWait = row.noWait;
    file.getUrl = row.getUrl;
    file.putUrl = row.putUrl;
    file.fileLocalPath = row.fileLocalPath;
    file.isUpload = row.isUpload;
    file.percent = row.percent;
    file.fileHandleState = row.fileHandleState;
    file.fileHandleMsg = row.fileHandleMsg;
    return file;
}

// The row values every kind of cloud file row starts from.
LocalFileMsgTbCompanion rowOf(const MsgFileData& file) {
    // getUrl, fileLocalPath, isUpload, percent and the handling state and message stay unset; each
    // caller fills in those that fit its case.
    LocalFileMsgTbCompanion row;
    row.fileId = file.fileId;
    row.msgId = file.msgId;
    row.fileName = file.fileName;
    row.fileType = file.fileType;
    row.fileSize = file.fileSize;
    row.noWait = file.noWait;
    row.putUrl = file.putUrl;
    return row;
}

// A refused row names its values, addresses included.
Error withoutAddresses(const Error& error, const LocalFileMsgTbCompanion& row) {
    QString text = withoutAddress(error.message, row.getUrl.value_or(QString()));
    // putUrl is an optional within an optional: the outer one tells whether the row sets the
    // value, the inner one whether that value is null. Both cases fall back to an empty text.
    return Error{withoutAddress(std::move(text), row.putUrl.value_or(std::nullopt).value_or(QString()))};
}

// An unset state and a null state both read as 0.
qint64 stateOf(const LocalFileMsgTbCompanion& row) { return row.fileHandleState.value_or(std::nullopt).value_or(0); }

}  // namespace

CloudFileStore::CloudFileStore(AppDatabase& database, CloudFileServices services, QObject* parent)
    : NotifierSignals(parent), dao_(database), services_(std::move(services)) {}

CloudFileStore::~CloudFileStore() = default;

void CloudFileStore::ensureWorkers() {
    // The upload pool stands for both, as the loop below fills the two in one call. Without this
    // check a second call would add more workers and connect the timers again.
    if (!uploads_.workers.empty()) return;
    const auto progress = [this](const QString& fileId, double fraction) {
        // The fraction is stored twice, as message text and as number: 0.5 gives the message "0.5"
        // and the percent 0.5. So percent runs from 0 to 1, as the finished rows with 1 show.
        setFileHandleData(fileId, filestate::kRunning, QString::number(fraction), fraction);
    };
    const auto result = [this](const CloudTransferResult& outcome) { onResult(outcome); };
    for (Pool* pool : {&uploads_, &downloads_}) {
        const QString kind = pool == &uploads_ ? QStringLiteral("im-upload-%1") : QStringLiteral("im-download-%1");
        for (int i = 0; i < kWorkersPerPool; ++i) {
            // The folders are passed as a callback, so a worker can ask for the current ones
            // instead of keeping those of its creation.
            pool->workers.push_back(std::make_unique<ImFileHandler>(
                kind.arg(i), services_.storageBounds, [this] { return downloadFolders(); }, progress, result));
        }
        pool->timer.setInterval(kQueueIntervalMs);
        // A task that finds each worker busy waits for this tick, since onResult does not start
        // the next one.
        connect(&pool->timer, &QTimer::timeout, this, [this, pool] { notifyTaskQueue(*pool); });
        pool->timer.start();
    }
}

std::vector<DownloadFolder> CloudFileStore::downloadFolders() const {
    std::vector<DownloadFolder> folders;
    // A folder whose hook is not set is left out, so the list may be empty.
    if (services_.saveDir) folders.push_back({services_.saveDir(), OutsideName::single});
    if (services_.cacheDir) folders.push_back({services_.cacheDir(), OutsideName::relativePath});
    return folders;
}

void CloudFileStore::notifyTaskQueue(Pool& pool) {
    // Each worker is tried at most once, so a pass ends even when tasks are refused. With A, B
    // queued and two idle workers, a refusal of A by the first leaves B, A; the second gets B, and
    // A waits for the next pass.
    for (const std::unique_ptr<ImFileHandler>& worker : pool.workers) {
        if (pool.queue.empty()) return;
        if (worker->busy()) continue;
        LocalFileMsgTbCompanion task = std::move(pool.queue.front());
        pool.queue.pop_front();
        if (worker->addTask(task)) {
            log_.info(QStringLiteral("Task added successfully"));
        } else {
            log_.info(QStringLiteral("Task add failed, data re-added to queue"));
            pool.queue.push_back(std::move(task));
        }
    }
}

std::size_t CloudFileStore::runningUploads() const {
    // Counts busy workers only; queued uploads are not included, and before the first task the
    // count is 0.
    return static_cast<std::size_t>(std::count_if(uploads_.workers.begin(), uploads_.workers.end(),
                                                  [](const auto& worker) { return worker->busy(); }));
}

Future<Status> CloudFileStore::store(const LocalFileMsgTbCompanion& row) {
    QM_ASSERT_APP_THREAD();
    // Held before it is written, so readers see the change at once, and it stays held even when
    // the write fails. The row must have its fileId set, as it is dereferenced here and in the log
    // line.
    rows_[*row.fileId] = row;
    emit changed();
    auto [future, promise] = Future<Status>::make();
    dao_.saveLocalFileMsg(row).then(this, [this, promise, row](const Result<qint64>& saved) {
        if (saved) return promise.set(Status());
        // The addresses are taken out before the error is both logged and returned.
        const Error error = withoutAddresses(saved.error(), row);
        log_.warning(QStringLiteral("cannot store the file row ") + peerText(*row.fileId), peerText(error.message));
        promise.set(Status(error));
    });
    return future;
}

Result<QString> CloudFileStore::localPathOf(const MsgFileData& file) const {
    // A path already given wins; the cache folder is only asked when there is none.
    if (file.fileLocalPath) return *file.fileLocalPath;
    if (!services_.cacheFilePath) return Error{QStringLiteral("no folder for the file %1").arg(file.fileId)};
    return services_.cacheFilePath(file.fileName);
}

Result<QString> CloudFileStore::downloadPathOf(const MsgFileData& file) const {
    // With a save folder set, the path is built from the file's name or id and its fileLocalPath
    // is ignored.
    if (!services_.saveDir) return localPathOf(file);
    return receivedFilePath(services_.saveDir(), file);
}

Future<Status> CloudFileStore::addPreUploadFileMsg(const MsgFileData& file) {
    if (!file.fileLocalPath) return ready(Status(Error{QStringLiteral("the file %1 to send has no path").arg(file.fileId)}));
    LocalFileMsgTbCompanion row = rowOf(file);
    row.fileLocalPath = *file.fileLocalPath;
    row.getUrl = QString();
    // Overwrites what rowOf copied with an explicit null: the address to upload to comes later,
    // with addUploadFileMsgTask.
    row.putUrl = std::optional<QString>();
    row.isUpload = true;
    row.percent = 0;
    row.fileHandleMsg = t().general.preparingUpload();
    return store(row);
}

Future<Status> CloudFileStore::addUploadFileMsgTask(const QString& fileId, const QString& putUrl) {
    const auto found = rows_.find(fileId);
    // The row must be held already, from addPreUploadFileMsg or a load; the local path to upload
    // comes from it.
    if (found == rows_.end()) return ready(Status(Error{QStringLiteral("no row of the file %1 to upload").arg(fileId)}));
    LocalFileMsgTbCompanion row = found->second;
    row.putUrl = std::optional<QString>(putUrl);
    // The returned future tells that the row was written, not that the upload finished; that shows
    // in the row's state.
    Future<Status> stored = store(row);
    ensureWorkers();
    uploads_.queue.push_back(row);
    notifyTaskQueue(uploads_);
    return stored;
}

std::optional<LocalFileMsgTbCompanion> CloudFileStore::doneBefore(const QString& fileId, qint64 size) const {
    const auto found = rows_.find(fileId);
    // Looks only at held rows, so a finished file whose row has not been loaded is fetched again.
    if (found == rows_.end() || stateOf(found->second) != filestate::kDone) return std::nullopt;
    const QFileInfo local(found->second.fileLocalPath.value_or(QString()));
    // The file must still be on disk with the expected size: a row marked done for 100 bytes whose
    // file now has 60 does not count.
    if (!local.isFile() || local.size() != size) return std::nullopt;
    return found->second;
}

Future<Status> CloudFileStore::addDownloadFileMsg(const MsgFileData& file, bool force, bool autoDownload) {
    const Result<QString> localPath = downloadPathOf(file);
    // Only the very file this device fetched before counts as there: another one that happens to
    // have the name stays, and the download takes a free name beside it.
    if (std::optional<LocalFileMsgTbCompanion> done = doneBefore(file.fileId, file.fileSize)) {
        // Only the message changes; the path and the done state of the earlier transfer stay.
        done->fileHandleMsg = t().general.localFileExists();
        return store(*done);
    }
    LocalFileMsgTbCompanion row = rowOf(file);
    row.getUrl = file.getUrl.value_or(QString());
    row.isUpload = false;
    row.percent = 0;
    // A refused path becomes a failed row with the reason as its message, so the views can show
    // it; the future still reports only the write.
    if (!localPath) {
        log_.warning(QStringLiteral("a received file gets no local path"), peerText(localPath.error().message));
        row.fileHandleState = std::optional<qint64>(filestate::kFailed);
        row.fileHandleMsg = localPath.error().message;
        row.fileLocalPath = QString();
        return store(row);
    }
    row.fileLocalPath = localPath.value();
    row.fileHandleMsg = t().general.preparingDownload();
    row.fileHandleState = std::optional<qint64>(filestate::kPrepared);
    const qint64 limit = services_.maxAutoDownloadSize ? services_.maxAutoDownloadSize() : 0;
    // force lifts the size limit but not autoDownload: without autoDownload the file always waits
    // for the user. With a limit of 10, a file of 10 is queued and one of 11 waits unless forced.
    // Without the limit hook the limit is 0, so a file of 1 byte or more waits unless forced.
    if (!autoDownload || (limit < file.fileSize && !force)) {
        row.fileHandleState = std::optional<qint64>(filestate::kManualDownload);
        row.fileHandleMsg = t().general.pleaseManualDownload();
        return store(row);
    }
    // Stored before it is queued, because progress and results for an id that is not held are
    // dropped.
    Future<Status> stored = store(row);
    ensureWorkers();
    downloads_.queue.push_back(row);
    notifyTaskQueue(downloads_);
    return stored;
}

// Records a file that needs no transfer here: the row starts as done with percent 1 and enters no
// queue.
Future<Status> CloudFileStore::saveParcelnetFileMsg(const MsgFileData& file) {
    LocalFileMsgTbCompanion row = rowOf(file);
    row.fileHandleMsg = QString();
    const Result<QString> localPath = localPathOf(file);
    if (!localPath) {
        log_.warning(QStringLiteral("saveParcelnetFileMsg error"), peerText(localPath.error().message));
        // Both a missing path and a failed write are logged and answered with success, so a caller
        // cannot tell them from a stored row.
        return ready(Status());
    }
    row.fileLocalPath = localPath.value();
    row.percent = 1;
    row.getUrl = QString();
    row.isUpload = file.isUpload.value_or(false);
    row.fileHandleState = std::optional<qint64>(filestate::kDone);
    auto [future, promise] = Future<Status>::make();
    store(row).then(this, [this, promise](const Status& stored) {
        if (!stored) log_.warning(QStringLiteral("saveParcelnetFileMsg error"), peerText(stored.error().message));
        promise.set(Status());
    });
    return future;
}

Future<Status> CloudFileStore::loadLocalFiles(const QStringList& msgIds) {
    if (msgIds.isEmpty()) return ready(Status());
    auto [future, promise] = Future<Status>::make();
    // The database answers in the order asked, so the last answer ends the load.
    auto left = std::make_shared<qsizetype>(msgIds.size());
    for (const QString& msgId : msgIds) {
        dao_.getList(msgId).then(this, [this, left, promise](const Result<std::vector<LocalFileMsgTbData>>& rows) {
            if (!rows) log_.warning(QStringLiteral("cannot read the files of a message"), peerText(rows.error().message));
            // A row already held is newer than the table: every change is held before it is written, so
            // a read that was queued before a worker's result must not take that result back.
            else for (const LocalFileMsgTbData& row : *rows) rows_.try_emplace(row.fileId, fileCompanionOf(row));
            // With three messages the count goes 2, 1, 0, and only the third answer signals and
            // settles the future. A failed read counts down too; otherwise the future would stay
            // open.
            if (--*left > 0) return;
            // The views of the shown messages read these rows.
            emit changed();
            promise.set(Status());
        });
    }
    return future;
}

const LocalFileMsgTbCompanion* CloudFileStore::getFileMsg(const QString& fileId) const {
    const auto found = rows_.find(fileId);
    // Points at the held row itself, so a later store for the same id shows through it. Copy the
    // row to keep its present state.
    return found == rows_.end() ? nullptr : &found->second;
}

void CloudFileStore::deleteReceivedFiles(const std::vector<MsgFileData>& files) const {
    const QString saveDir = services_.saveDir ? services_.saveDir() : QString();
    for (const MsgFileData& file : files) {
        const LocalFileMsgTbCompanion* row = getFileMsg(file.fileId);
        // Only finished downloads are deleted. An unset isUpload reads as an upload, so in doubt
        // the user's own file is kept.
        if (!row || row->isUpload.value_or(true) || stateOf(*row) != filestate::kDone) continue;
        const QString path = row->fileLocalPath.value_or(QString());
        // A row may hold a path elsewhere, such as one from the cache hook or one that came with
        // the file, and such a file is kept.
        if (!liesInFolder(saveDir, path)) {
            log_.warning(QStringLiteral("kept a file outside the save folder: ") + peerText(path));
            continue;
        }
        // A file that is already gone passes without a warning, and a folder is not touched.
        if (QFileInfo(path).isFile() && !QFile::remove(path)) log_.warning(QStringLiteral("cannot delete ") + peerText(path));
    }
}

Future<Status> CloudFileStore::setFileHandleData(const QString& fileId, qint64 state, const QString& message,
                                                 std::optional<double> percent) {
    const auto found = rows_.find(fileId);
    // A report for an id that is not held changes nothing and counts as success.
    if (found == rows_.end()) return ready(Status());
    LocalFileMsgTbCompanion row = found->second;
    row.fileHandleState = std::optional<qint64>(state);
    row.fileHandleMsg = message;
    // Without a percent the last one stays: a download that fails at 0.4 is stored as failed and
    // still shows 0.4.
    if (percent) row.percent = *percent;
    return store(row);
}

void CloudFileStore::onResult(const CloudTransferResult& result) {
    QM_ASSERT_APP_THREAD();
    const LocalFileMsgTbCompanion& task = result.task;
    const QString fileId = task.fileId.value_or(QString());
    log_.info(QStringLiteral("收到回应：") + peerText(QString::fromUtf8(jsonBytes(result.resp.toJson())), kPeerRecordLogLength));
    const bool success = result.resp.isSuccess();
    if (services_.reportStorageUsage && services_.signedIn && services_.signedIn()) {
        // Failed transfers are reported as well, with the share that got through, rounded down:
        // 1000 bytes at 0.4567 give 456. An unset size counts as 0.
        const auto bytes = static_cast<qint64>(std::floor(static_cast<double>(task.fileSize.value_or(0)) * result.lastFraction));
        services_.reportStorageUsage(task.msgId.value_or(QString()), fileId, bytes, success, result.resp.msg);
    }
    if (success) {
        // The held row is changed, not result.task, which is the copy made when the task was
        // queued and may be older.
        const auto found = rows_.find(fileId);
        if (found == rows_.end()) return;
        LocalFileMsgTbCompanion row = found->second;
        row.fileHandleState = std::optional<qint64>(filestate::kDone);
        row.fileHandleMsg = result.resp.msg;
        row.percent = 1;
        // The worker may have saved under another name than the one planned, so its path replaces
        // the stored one.
        if (result.savedPath) row.fileLocalPath = *result.savedPath;
        store(row);
        return;
    }
    setFileHandleData(fileId, filestate::kFailed, failureText(result));
}

QString CloudFileStore::noPermissionText() { return t().cloudMessages.noPermission(); }

QString CloudFileStore::failureText(const CloudTransferResult& result) {
    // Checked first, so a 403 gives the same text for uploads and downloads.
    if (result.httpStatus == 403) return noPermissionText();
    // The store keeps a file until its message is deleted; a download that finds nothing comes after that.
    const bool download = !result.task.isUpload.value_or(true);
    if (download && (result.httpStatus == 404 || result.httpStatus == 410)) return t().cloudMessages.deletedElsewhere();
    return result.resp.msg;
}

void CloudFileStore::cancelAll() {
    QM_ASSERT_APP_THREAD();
    // The queues are emptied before the workers are cancelled, so a worker that becomes free finds
    // nothing to take. Rows of dropped tasks keep their last stored state. Workers and timers
    // stay, so new tasks can be added afterwards.
    uploads_.queue.clear();
    downloads_.queue.clear();
    for (Pool* pool : {&uploads_, &downloads_}) {
        for (const std::unique_ptr<ImFileHandler>& worker : pool->workers) worker->cancel();
    }
}

}  // namespace qm
