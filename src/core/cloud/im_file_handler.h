#pragma once

#include "core/backend/resp.h"
#include "core/db/local_file_msg_tb.h"
#include "core/foundation/outside_name.h"
#include "core/net/http_client.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class CurlEngine;
struct ReceiveTarget;

// `text` with the address `url` replaced by its host: a presigned address authorises whoever
// holds it, so logs and messages name its host only.
QString withoutAddress(QString text, const QString& url);

// The end of one cloud file transfer, told once per task after the HTTP status is known.
struct CloudTransferResult {
    LocalFileMsgTbCompanion task;
    // 0 with "Upload complete" or "Download complete" in the window's language; -1 with the error
    // text. `data` is false when the transfer could not even start.
    Resp resp;
    // The status of a refused transfer, 0 when no answer came.
    int httpStatus = 0;
    // The last fraction told (1 after a success): what the storage report counts.
    double lastFraction = 0;
    // Where a download now lies: a free name beside the one it was meant for.
    std::optional<QString> savedPath;
};

// A folder downloads may land in, and what the part of a path below it may be.
struct DownloadFolder {
    QString path;
    OutsideName below = OutsideName::single;
};

// Storage transfers run as long as bytes flow, without a deadline: a storage server that stalls
// lets its worker go within the idle bound. Their answers are empty or a short error document.
inline constexpr RequestBounds kStorageTransferBounds{.connect = std::chrono::seconds(10),
                                                      .idle = kTransferIdleBound,
                                                      .total = TimeLimit::none(),
                                                      .answer = AnswerCap(1024 * 1024)};

// One cloud file worker: its own HTTP thread and one transfer at a time, uploads streamed from
// their file with a PUT, downloads into a hidden file that takes a free name once complete and
// of the announced size. A download lands only in one of the folders it is given, whatever path
// its task names. Progress and results arrive on the application thread as messages;
// each names the file it is about, and a stale one (a cancelled task's) is dropped.
class ImFileHandler : public QObject {
    Q_OBJECT
public:
    using OnProgress = std::function<void(const QString& fileId, double fraction)>;
    using OnResult = std::function<void(const CloudTransferResult& result)>;
    // The folders downloads may land in now.
    using DownloadFolders = std::function<std::vector<DownloadFolder>()>;

    // Progress at most this often per worker.
    static constexpr qint64 kProgressIntervalMs = 500;

    ImFileHandler(const QString& name, const RequestBounds& bounds, DownloadFolders downloadFolders,
                  OnProgress onProgress, OnResult onResult, QObject* parent = nullptr);
    ~ImFileHandler() override;

    bool busy() const { return busy_; }
    // False while a task runs; otherwise the task starts and its one result follows.
    bool addTask(const LocalFileMsgTbCompanion& task);
    // Ends the running task with its failure result.
    void cancel();

private:
    void upload();
    void download();
    // The task's path placed in one of the download folders, or why it may not be written.
    Result<ReceiveTarget> downloadTarget(const QString& path) const;
    void onProgress(const HttpProgress& progress, quint64 serial);
    void onDone(const ClientResult& result, quint64 serial, const QString& partialPath);
    void finish(CloudTransferResult result);
    // Fails the task without a transfer; told from the event loop, never from inside `addTask`.
    void refuse(const QString& error);

    DownloadFolders downloadFolders_;
    OnProgress onProgress_;
    OnResult onResult_;
    std::shared_ptr<CurlEngine> engine_;
    HttpClient client_;
    bool busy_ = false;
    quint64 serial_ = 0;  // of the running task
    LocalFileMsgTbCompanion task_;
    double lastFraction_ = 0;
    QElapsedTimer sinceProgress_;
    HttpCall call_;
    struct Target;
    std::unique_ptr<Target> target_;  // where a download is placed
};

}  // namespace qm
