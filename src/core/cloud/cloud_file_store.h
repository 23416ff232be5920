#pragma once

#include "core/backend/resp.h"
#include "core/cloud/im_file_handler.h"
#include "core/db/local_file_msg_dao.h"
#include "core/foundation/logger.h"
#include "core/foundation/notifier.h"
#include "core/lan/cloud_record_stores.h"

#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// What the cloud file rows reach outside themselves. An empty hook is skipped.
struct CloudFileServices {
    // The largest file fetched by itself now: the connection's limit, 0 with automatic download off.
    std::function<qint64()> maxAutoDownloadSize;
    std::function<Future<Resp>(const QString& msgId, const QString& fileId, qint64 byteSize, bool success,
                               const QString& message)>
        reportStorageUsage;
    // Storage use is reported for the signed-in user only.
    std::function<bool()> signedIn;
    // A fresh path for `fileName` in a new folder under the file-helper folder.
    std::function<Result<QString>(const QString& fileName)> cacheFilePath;
    // The folder below which `cacheFilePath` makes its folders.
    std::function<QString()> cacheDir;
    // The folder received files go to now.
    std::function<QString()> saveDir;
    // The bounds of every worker's transfers.
    RequestBounds storageBounds = kStorageTransferBounds;
};

// Handle states of a cloud file row.
namespace filestate {
inline constexpr qint64 kPrepared = 0;
inline constexpr qint64 kRunning = 1;
inline constexpr qint64 kDone = 2;
inline constexpr qint64 kFailed = 3;
inline constexpr qint64 kManualDownload = 4;
}  // namespace filestate

// The files of cloud file messages: one row per file, in memory and in local_file_msg_tb, with
// the automatic-download rule and two pools of ten workers that upload and download them. The
// queues are served every 5 s and whenever a task is added. `changed` follows every change of a
// row. Application thread only.
class CloudFileStore : public NotifierSignals, public ImFileMsgProvider {
    Q_OBJECT
public:
    static constexpr int kWorkersPerPool = 10;
    static constexpr int kQueueIntervalMs = 5000;
    // Said instead of a refusal with 403: the presigned address expired or the storage key is wrong.
    static QString noPermissionText();

    CloudFileStore(AppDatabase& database, CloudFileServices services, QObject* parent = nullptr);
    ~CloudFileStore() override;

    // Stores the row of a file about to be sent, before the relay answers; not queued.
    Future<Status> addPreUploadFileMsg(const MsgFileData& file);
    // Queues the upload of a stored row to its presigned address; an unknown file id is the error.
    Future<Status> addUploadFileMsgTask(const QString& fileId, const QString& putUrl);
    // Stores the row of a received file and queues its download, or leaves it waiting for a
    // manual one (state 4): a pull without automatic download, or a file over the limit unless
    // `force`. A file this device finished downloading before is not fetched again. The file lands
    // in the save folder under its name (else its id), whatever path the message names; a file
    // that neither may name is stored failed (state 3) with the reason.
    Future<Status> addDownloadFileMsg(const MsgFileData& file, bool force, bool autoDownload = true);
    Future<Status> saveParcelnetFileMsg(const MsgFileData& file) override;
    // Puts the rows of these messages into memory.
    Future<Status> loadLocalFiles(const QStringList& msgIds);
    const LocalFileMsgTbCompanion* getFileMsg(const QString& fileId) const;
    // Removes the local files of `files` that this program received and wrote into the save
    // folder, as their rows record them; any other path a message names is left alone.
    void deleteReceivedFiles(const std::vector<MsgFileData>& files) const;
    Future<Status> setFileHandleData(const QString& fileId, qint64 state, const QString& message,
                                     std::optional<double> percent = std::nullopt);
    // Sign-out: drops both queues and cancels the running transfers, which end failed.
    void cancelAll();

    std::size_t queuedUploads() const { return uploads_.queue.size(); }
    std::size_t runningUploads() const;

private:
    struct Pool {
        std::vector<std::unique_ptr<ImFileHandler>> workers;
        std::deque<LocalFileMsgTbCompanion> queue;
        QTimer timer;
    };

    // The workers and their timers, made when the first task is queued.
    void ensureWorkers();
    // The save folder takes files by their name; the cache folder in a folder of their own.
    std::vector<DownloadFolder> downloadFolders() const;
    void notifyTaskQueue(Pool& pool);
    void onResult(const CloudTransferResult& result);
    // What a failed transfer's row says: a refusal, or a file gone from the store, in the user's words.
    static QString failureText(const CloudTransferResult& result);
    Future<Status> store(const LocalFileMsgTbCompanion& row);
    // The file's own path, else a fresh one in the file-helper folder.
    Result<QString> localPathOf(const MsgFileData& file) const;
    // Where a received file is downloaded to.
    Result<QString> downloadPathOf(const MsgFileData& file) const;
    std::optional<LocalFileMsgTbCompanion> doneBefore(const QString& fileId, qint64 size) const;

    LocalFileMsgDao dao_;
    CloudFileServices services_;
    Pool uploads_;
    Pool downloads_;
    std::map<QString, LocalFileMsgTbCompanion> rows_;
    Logger log_{QStringLiteral("ImFileMsgProvider")};
};

}  // namespace qm
