/*
 * Runs one upload or download at a time and reports how it ended. addTask marks the worker busy
 * and raises the serial; upload or download then hands a request to the HTTP client, whose
 * callbacks bring that serial back to onProgress and onDone. Problems found before sending go
 * through refuse instead, and both ways end in finish, which frees the worker. A download is
 * written to a partial file, which target_ keeps track of until it is moved into place or deleted.
 */
#include "core/cloud/im_file_handler.h"

#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/foundation/thread_bridge.h"
#include "core/i18n/translations.h"
#include "core/lan/partial_uploads.h"
#include "core/lan/received_file.h"
#include "core/net/curl_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

namespace qm {
namespace {

const Logger imFileHandlerLog(QStringLiteral("uploadFileToPan"));

QString hostOf(const QString& url) {
    const QUrl parsed(url);
    return parsed.port() > 0 ? QStringLiteral("%1:%2").arg(parsed.host()).arg(parsed.port()) : parsed.host();
}

// No log sink: the addresses of these requests must not reach a imFileHandlerLog.
HttpClientConfig clientConfig(const QString& name, const RequestBounds& bounds) {
    return HttpClientConfig{.name = name, .bounds = bounds};
}

// putUrl is an optional inside an optional, the field left unset or set to null; both end as an
// empty address here.
QString describeTask(const LocalFileMsgTbCompanion& task) {
    const bool upload = task.isUpload.value_or(false);
    const QString url = upload ? task.putUrl.value_or(std::nullopt).value_or(QString()) : task.getUrl.value_or(QString());
    return task.fileId.value_or(QString()) + QStringLiteral(" @ ") + hostOf(url);
}

}  // namespace

QString withoutAddress(QString text, const QString& url) {
    if (!url.isEmpty()) text.replace(url, hostOf(url));
    return text;
}

// Holds what the end of a download needs: the place for the finished file, and the partial file to
// delete if it never gets there.
struct ImFileHandler::Target {
    ReceiveTarget place;
    QString partialPath;
};

ImFileHandler::ImFileHandler(const QString& name, const RequestBounds& bounds, DownloadFolders downloadFolders,
                             OnProgress onProgress, OnResult onResult, QObject* parent)
    : QObject(parent),
      downloadFolders_(std::move(downloadFolders)),
      onProgress_(std::move(onProgress)),
      onResult_(std::move(onResult)),
      engine_(CurlEngine::create(name)),
      client_(clientConfig(name, bounds), engine_) {}

// The call is cancelled before the partial file is removed. A target still set here means the
// download did not finish, so its file is of no use.
ImFileHandler::~ImFileHandler() {
    call_.cancel();
    if (target_) {
        QFile::remove(target_->partialPath);
        forgetPartialUpload(target_->partialPath);
    }
}

bool ImFileHandler::addTask(const LocalFileMsgTbCompanion& task) {
    if (busy_) return false;
    busy_ = true;
    // Callbacks hold the serial their task started with, so a late one from an earlier task no
    // longer matches and is ignored.
    ++serial_;
    task_ = task;
    lastFraction_ = 0;
    // The interval counts from the start of the task, so the first progress is told after 500 ms
    // at the earliest.
    sinceProgress_.start();
    const bool isUpload = task.isUpload.value_or(false);
    imFileHandlerLog.info((isUpload ? QStringLiteral("收到IM上传任务: ") : QStringLiteral("收到IM下载任务：")) + peerText(describeTask(task), kPeerRecordLogLength));
    if (isUpload) upload();
    else download();
    return true;
}

// Does not clear busy_ itself: the worker takes a new task only after finish has run for this one.
void ImFileHandler::cancel() {
    if (!busy_) return;
    imFileHandlerLog.info(QStringLiteral("上传任务开始取消"));
    call_.cancel();
    imFileHandlerLog.info(QStringLiteral("上传任务取消完成"));
}

void ImFileHandler::upload() {
    const QString url = task_.putUrl.value_or(std::nullopt).value_or(QString());
    if (url.isEmpty()) {
        imFileHandlerLog.warning(QStringLiteral("上传URL为空，无法上传，请检查BUG"));
        return refuse(QStringLiteral("the file %1 has no upload address").arg(task_.fileId.value_or(QString())));
    }
    ClientRequest request;
    request.method = "PUT";
    request.url = url;
    // Streamed from the file; a file changed since it was offered is refused before sending.
    request.body = FileBody{task_.fileLocalPath.value_or(QString()), task_.fileSize};
    const quint64 serial = serial_;
    // The serial is captured by value, because serial_ may have moved on when a callback arrives.
    // An upload has no partial file, hence the empty path.
    call_ = client_.send(
        std::move(request), this, [this, serial](const ClientResult& result) { onDone(result, serial, QString()); },
        [this, serial](const HttpProgress& progress) { onProgress(progress, serial); });
}

void ImFileHandler::download() {
    const QString url = task_.getUrl.value_or(QString());
    if (url.isEmpty()) return refuse(QStringLiteral("the file %1 has no download address").arg(task_.fileId.value_or(QString())));
    const QString meant = task_.fileLocalPath.value_or(QString());
    imFileHandlerLog.info(QStringLiteral("开始下载，保存文件到：") + peerText(meant));
    Result<ReceiveTarget> place = downloadTarget(meant);
    if (!place) return refuse(place.error().message);
    const Result<CreatedFile> partial = createPartialFile(*place);
    if (!partial) return refuse(partial.error().message);
    ::close(partial->fd);
    // Set before the request is sent, so that onDone and the destructor can find the partial file
    // however the transfer ends.
    target_ = std::make_unique<Target>(Target{std::move(place).value(), partial->path});
    ClientRequest request = ClientRequest::get(url);
    request.responseFile = partial->path;
    request.responseFileLimit = task_.fileSize.value_or(0);  // a store that never stops is cut there
    const quint64 serial = serial_;
    call_ = client_.send(
        std::move(request), this,
        [this, serial, path = partial->path](const ClientResult& result) { onDone(result, serial, path); },
        [this, serial](const HttpProgress& progress) { onProgress(progress, serial); });
}

Result<ReceiveTarget> ImFileHandler::downloadTarget(const QString& path) const {
    // The path comes from a stored row, which a message or an older version may have written:
    // the part below a download folder is checked as a name from outside.
    std::optional<Error> refused;
    for (const DownloadFolder& folder : downloadFolders_ ? downloadFolders_() : std::vector<DownloadFolder>()) {
        // An empty folder path would otherwise turn into the prefix "/" and match every absolute
        // path.
        if (!QDir::isAbsolutePath(folder.path)) continue;
        const QString root = QDir::cleanPath(folder.path);
        // The closing slash keeps sibling folders apart: with the root "/d", "/d/a.txt" matches
        // and leaves "a.txt", while "/data/a.txt" does not match.
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        if (!path.startsWith(prefix)) continue;
        const QString below = path.mid(prefix.size());
        if (const Result<QString> inside = pathInFolder(root, below, folder.below); !inside) {
            // Folders may be nested, so a refusal by one does not end the search: a later folder
            // with another naming rule may still accept the path. If none does, the last refusal
            // is the one returned.
            refused = inside.error();
            continue;
        }
        return prepareReceiveTarget(root, below);
    }
    if (refused) return *refused;
    return Error{QStringLiteral("the download path %1 lies outside the folders downloads go to").arg(peerText(path))};
}

void ImFileHandler::onProgress(const HttpProgress& progress, quint64 serial) {
    if (serial != serial_ || !busy_) return;
    const bool upload = task_.isUpload.value_or(false);
    const qint64 done = upload ? progress.sent : progress.received;
    const qint64 total = upload ? progress.sendTotal : progress.receiveTotal;
    // Without a known total there is no fraction, and the division below would fail.
    if (total <= 0) return;
    // Kept up to date even when the interval holds back the callback, so the final result carries
    // the latest fraction. 300 of 1200 bytes give 0.25.
    lastFraction_ = static_cast<double>(done) / static_cast<double>(total);
    if (sinceProgress_.elapsed() < kProgressIntervalMs) return;
    sinceProgress_.restart();
    if (onProgress_) onProgress_(task_.fileId.value_or(QString()), lastFraction_);
}

// Turns the client's answer into one outcome: a failed request, a download of the wrong size, a
// download that could not be placed, or a success. The failing branches set a code, and an outcome
// without one is completed as a success further down.
void ImFileHandler::onDone(const ClientResult& result, quint64 serial, const QString& partialPath) {
    if (serial != serial_ || !busy_) return;
    const bool upload = task_.isUpload.value_or(false);
    const QString url = upload ? task_.putUrl.value_or(std::nullopt).value_or(QString()) : task_.getUrl.value_or(QString());
    CloudTransferResult outcome{task_, {}, 0, lastFraction_, std::nullopt};
    if (!result.ok()) {
        const HttpFailure& failure = result.failure();
        if (failure.response) outcome.httpStatus = failure.response->status;
        // What a refused download received was the refusal, not the file.
        if (failure.response && !upload) outcome.lastFraction = 0;
        outcome.resp = Resp{-1, withoutAddress(failure.message, url), true};
    } else if (!upload) {
        const qint64 size = QFileInfo(partialPath).size();
        const qint64 announced = task_.fileSize.value_or(0);
        // A transfer the client calls successful can still be short. A task without a size counts
        // as 0 bytes, so just an empty file passes for it.
        if (size != announced) {
            // 300 bytes of 400 announced give 0.75; 500 of 400 would give 1.25 and is held at 1.
            outcome.lastFraction = announced > 0 ? std::min(1.0, static_cast<double>(size) / static_cast<double>(announced)) : 0;
            outcome.resp = Resp{-1, QStringLiteral("the download has %1 bytes where %2 were announced").arg(size).arg(announced), true};
        } else if (Result<QString> placed = placeCompleteFile(QFileInfo(partialPath).fileName(), target_->place); !placed) {
            outcome.resp = Resp{-1, placed.error().message, true};
        } else {
            forgetPartialUpload(partialPath);
            outcome.savedPath = std::move(placed).value();
            // The file now lies in its final place, so the target is dropped before the cleanup
            // below can act on it.
            target_.reset();
        }
    }
    // Reached with a target by a download that failed in some way; its partial file is not kept
    // for resuming.
    if (target_) {
        QFile::remove(target_->partialPath);
        forgetPartialUpload(target_->partialPath);
        target_.reset();
    }
    if (!outcome.resp.code) {
        outcome.resp = Resp{0, upload ? t().general.uploadComplete() : t().general.downloadComplete(), true};
        outcome.lastFraction = 1;
    }
    imFileHandlerLog.info(QStringLiteral("文件处理完成：") + peerText(task_.fileId.value_or(QString())));
    if (outcome.resp.code != 0) imFileHandlerLog.info(QStringLiteral("IM文件处理异常：") + peerText(outcome.resp.msg));
    finish(std::move(outcome));
}

void ImFileHandler::refuse(const QString& error) {
    imFileHandlerLog.info(QStringLiteral("上传异常：") + peerText(error));
    CloudTransferResult outcome{task_, Resp{-1, error, false}, 0, 0, std::nullopt};
    const quint64 serial = serial_;
    // The serial and busy_ are checked again when the message runs, since the task may have ended
    // in the meantime. Refusals happen before target_ is set, so there is no partial file to
    // remove.
    postTo(this, [this, serial, outcome = std::move(outcome)]() mutable {
        if (serial == serial_ && busy_) finish(std::move(outcome));
    });
}

void ImFileHandler::finish(CloudTransferResult result) {
    // Cleared before the callback, so that onResult_ may hand over the next task with addTask
    // right away.
    busy_ = false;
    if (onResult_) onResult_(result);
}

}  // namespace qm
