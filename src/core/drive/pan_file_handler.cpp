/*
 * Runs transfers on a worker thread and brings their outcome back to the application side. Tasks
 * and cancel requests are posted to the worker, and its messages return through onMessage, which
 * updates file states, toasts and the reach callback. A task given before the worker reports ready
 * is held in currentTask_ and sent on that report. A result ends the busy state only if it belongs
 * to the current task.
 */
#include "core/drive/pan_file_handler.h"

#include "core/drive/pan_file_state.h"
#include "core/foundation/logger.h"
#include "core/i18n/failure_in_words.h"
#include "core/i18n/translations.h"

namespace qm {
namespace {

const Logger panFileHandlerLog(QStringLiteral("PanUploader"));

QString describeMessage(const PanWorkerMessage& message) {
    if (const auto* progress = std::get_if<PanTaskProgress>(&message)) return QString::number(progress->fraction);
    if (const auto* result = std::get_if<PanTaskResult>(&message)) return result->resp.toJsonText();
    if (const auto* reach = std::get_if<PanServerReach>(&message))
        return (reach->reached ? QStringLiteral("server reached: ") : QStringLiteral("server unreachable: ")) + reach->driveId;
    return QStringLiteral("worker ready");
}

}  // namespace

PanFileHandler::PanFileHandler(PanFileHandlerServices services, std::optional<PanIsolateData> task)
    : services_(std::move(services)), currentTask_(std::move(task)) {
    worker_ = new PanWorker(Reply<PanWorkerMessage>(this, [this](const PanWorkerMessage& m) { onMessage(m); }));
    worker_->moveToThread(&thread_);
    // The worker has no parent and lives on the other thread, so it is deleted through deleteLater
    // when that thread finishes, not by this object.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    // Posted rather than called directly, so that start runs on the worker's own thread.
    postTo(worker_, [worker = worker_] { worker->start(); });
}

PanFileHandler::~PanFileHandler() {
    thread_.quit();
    // A QThread must not be destroyed while it is still running, so the destructor blocks until
    // the event loop has ended. A job in progress on the worker delays this.
    thread_.wait();
}

void PanFileHandler::addTask(const PanIsolateData& task) {
    busy_ = true;
    cancelled_ = false;
    currentTask_ = task;
    // Before the worker is ready the task only stays in currentTask_. There is one such place, so
    // a second call in that time replaces the first task.
    if (ready_) send(task);
}

void PanFileHandler::send(const PanIsolateData& task) {
    postTo(worker_, [worker = worker_, task] { worker->runTask(task); });
}

void PanFileHandler::cancelTask() {
    // cancelled_ is set by the worker's result, not by this request, so this toast appears only
    // once a cancellation has been confirmed and no new task has been added.
    if (cancelled_) {
        if (services_.showToast) services_.showToast(t().driveScreens.taskAlreadyCanceled());
        return;
    }
    if (ready_) postTo(worker_, [worker = worker_] { worker->cancelTask(); });
}

void PanFileHandler::onMessage(const PanWorkerMessage& message) {
    // A transfer reports its share many times a second: the log keeps only a few of them.
    const auto* progress = std::get_if<PanTaskProgress>(&message);
    // Messages other than progress are always logged; progressLog_ is asked only about progress.
    const bool logged = !progress || progressLog_.worthLogging(progress->entityId, progress->fraction);
    if (logged) panFileHandlerLog.info(QStringLiteral("Get message from sub thread: ") + describeMessage(message));
    if (std::holds_alternative<PanWorkerReady>(message)) {
        ready_ = true;
        // Sends the task that addTask stored while the worker was still starting.
        if (currentTask_ && busy_) send(*currentTask_);
        return;
    }
    if (const auto* result = std::get_if<PanTaskResult>(&message)) return onResult(*result);
    if (const auto* reach = std::get_if<PanServerReach>(&message)) {
        if (services_.serverReach) services_.serverReach(reach->driveId, reach->reached);
        return;
    }
    // The other kinds of message have returned by now, so progress is not null here.
    if (logged) panFileHandlerLog.info(QStringLiteral("进度------------------> ") + QString::number(progress->fraction));
    // Runs for each progress message, logged or not, so the shown share does not depend on the
    // log's thinning.
    if (services_.fileStates) services_.fileStates->setFilePercent(QString::number(progress->entityId), progress->fraction, progress->bytes);
}

void PanFileHandler::onResult(const PanTaskResult& result) {
    const PanResp& resp = result.resp;
    panFileHandlerLog.info(QStringLiteral("收到回应：") + resp.toJsonText());
    // A late result of an earlier task must not clear busy_ or raise a toast for the current one.
    if (!currentTask_ || currentTask_->entity.id != result.entityId) return;
    busy_ = false;
    if (services_.fileStates) services_.fileStates->setFileResult(QString::number(result.entityId), resp, result.failure);
    const auto toast = [this](const QString& text) {
        if (services_.showToast) services_.showToast(text);
    };
    // Code -2 is a cancelled transfer, 0 a finished one, and any other code a failure.
    if (resp.code == -2) {
        cancelled_ = true;
        toast(t().driveScreens.taskCanceled());
    } else if (resp.code != 0) {
        // HTTP 405 gets its own text, that uploading is forbidden. Other failures are put into
        // words from the failure when there is one, or else from the response's message.
        const bool refused = result.failure && result.failure->isHttpStatus(405);
        toast(refused ? t().driveScreens.uploadForbidden()
                      : t().driveScreens.transferError(result.failure ? failureInWords(*result.failure) : resp.msg));
    } else if (services_.transferDone) {
        services_.transferDone(*currentTask_);
    }
}

}  // namespace qm
