#include "core/drive/pan_worker.h"

#include "core/drive/pan_download_files.h"
#include "core/drive/webdav_client.h"
#include "core/foundation/logger.h"
#include "core/net/curl_engine.h"

#include <QTimer>

namespace qm {
namespace {

const Logger panWorkerLog(QStringLiteral("uploadFileToPan"));

// A success without a full progress report is told no earlier than this after the start.
constexpr qint64 kMinimumReportMs = 5000;
constexpr int kCompleteDelayMs = 100;

}  // namespace

struct PanWorker::Run {
    PanIsolateData task;
    QElapsedTimer started;
    bool progressSeen = false;
    bool complete = false;
    bool downloading = false;  // a download into its part file, which takes the record's name once whole
};

PanWorker::PanWorker(Reply<PanWorkerMessage> toHandler)
    : toHandler_(std::move(toHandler)), engine_(CurlEngine::create(QStringLiteral("pan-worker"))) {
    schemes_.setReachListener([this](const QString& driveId, bool reached) { toHandler_(PanServerReach{driveId, reached}); });
}

PanWorker::~PanWorker() = default;

void PanWorker::start() { toHandler_(PanWorkerReady{}); }

void PanWorker::runTask(const PanIsolateData& task) {
    panWorkerLog.info(QStringLiteral("background get message: ") + task.toString());
    panWorkerLog.info(task.isUpload ? QStringLiteral("收到上传任务") : QStringLiteral("收到下载任务"));
    cancel_ = std::make_shared<WebDavCancelToken>();
    auto run = std::make_shared<Run>();
    run->task = task;
    run->started.start();
    handleFile(run);
}

void PanWorker::cancelTask() {
    if (!cancel_) return;
    panWorkerLog.info(QStringLiteral("上传任务开始取消"));
    cancel_->cancel();
    panWorkerLog.info(QStringLiteral("上传任务取消完成"));
}

void PanWorker::handleFile(const std::shared_ptr<Run>& run) {
    const PanIsolateData& task = run->task;
    // The worker keeps what it learns of the drive's scheme, so that a Digest server gets each
    // body once.
    if (task.isDigestAuth) schemes_.remember(task.clientId, HttpAuth::Scheme::digest);
    WebDavClient client({task.clientId, task.url, task.user, task.password}, engine_, &schemes_);
    if (task.isBasicAuth) client.setBasicAuth();
    const QString panPath = task.entity.panPath.value_or(QString());
    const QString localPath = task.entity.localPath.value_or(QString());
    const qint64 entityId = task.entity.id;
    auto progress = [this, run, entityId](qint64 done, qint64 total) {
        run->progressSeen = true;
        const double fraction = static_cast<double>(done) / static_cast<double>(total);
        if (fraction >= 1) run->complete = true;
        toHandler_(PanTaskProgress{entityId, fraction, done});
    };
    auto finished = [this, run](const Status& status) {
        if (status) succeeded(run);
        else failed(run, status.error());
    };
    if (task.isUpload) {
        panWorkerLog.info(QStringLiteral("将上传文件") + localPath + QStringLiteral("到网盘的") + panPath);
        client.upload(localPath, panPath, cancel_, this, progress, finished);
        return;
    }
    panWorkerLog.info(QStringLiteral("将下载网盘的") + panPath + QStringLiteral("文件到本地目录") + localPath);
    // The file arrives in its part file, made with its name, so the record's name never holds
    // a partial file.
    run->downloading = true;
    // Downloads start from a listing, whose size bounds what may arrive.
    client.download(panPath, downloadPartPath(localPath), task.entity.fileSize, cancel_, this, progress, finished);
}

void PanWorker::succeeded(const std::shared_ptr<Run>& run) {
    if (run->downloading) {
        const Status finished = finishDownload(run->task.entity.localPath.value_or(QString()), run->task.remoteModified);
        if (!finished) return failed(run, finished.error());
    }
    const qint64 elapsed = run->started.elapsed();
    const qint64 entityId = run->task.entity.id;
    const auto report = [this, run, entityId](bool thenFull) {
        toHandler_(PanTaskResult{entityId, PanResp{0, QString(), true}});
        if (thenFull) toHandler_(PanTaskProgress{entityId, 1.0});
    };
    if (elapsed > kMinimumReportMs) return report(true);
    if (run->progressSeen && run->complete) {
        QTimer::singleShot(kCompleteDelayMs, this, [run, report] {
            panWorkerLog.info(QStringLiteral("处理耗时：%1ms").arg(run->started.elapsed()));
            report(false);
            panWorkerLog.info(QStringLiteral("处理成功！"));
        });
        return;
    }
    // A precise timer: a coarse one (Qt's choice for long waits) may fire up to 5% early.
    QTimer::singleShot(static_cast<int>(kMinimumReportMs + 1 - elapsed), Qt::PreciseTimer, this, [report] { report(true); });
}

void PanWorker::failed(const std::shared_ptr<Run>& run, const Error& error, bool started) {
    if (run->downloading) removeUnfinishedDownload(run->task.entity.localPath.value_or(QString()));
    panWorkerLog.warning(QStringLiteral("文件处理异常了：") + error.message);
    const int code = error.kind == ErrorKind::cancelled ? -2 : -1;
    toHandler_(PanTaskResult{run->task.entity.id, PanResp{code, error.message, started}, error});
}

}  // namespace qm
