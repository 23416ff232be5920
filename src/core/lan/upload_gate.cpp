/*
 * Lets uploads in against a published session snapshot and queues reports of them for the
 * application thread. An upload passes through admit(), which spends its token and queues a
 * beginning, and later report(), which queues the outcome and may wake the application thread. The
 * mutex covers the snapshot, the spent tokens, the queue and the awake flag, so each decision sees
 * them in agreement.
 */
#include "core/lan/upload_gate.h"

#include "core/foundation/app_thread.h"

#include <QDateTime>

#include <utility>

namespace qm {

void UploadGate::publish(std::shared_ptr<const AcceptedSession> session) {
    QM_ASSERT_APP_THREAD();
    std::shared_ptr<const AcceptedSession> replaced;  // released outside the lock, on this thread
    const std::lock_guard lock(mutex_);
    // Publishing the same id again keeps its spent tokens, so a replaced snapshot does not make a
    // token usable twice.
    if (!session || session->sessionId != claimsOf_) {
        claimed_.clear();
        claimsOf_ = session ? session->sessionId : QString();
    }
    replaced = std::exchange(session_, std::move(session));
}

std::vector<UploadReport> UploadGate::withdraw() {
    QM_ASSERT_APP_THREAD();
    // Declared before the lock, hence destroyed after it: the session is released with the mutex
    // free.
    std::shared_ptr<const AcceptedSession> withdrawn;
    const std::lock_guard lock(mutex_);
    withdrawn = std::move(session_);
    session_.reset();
    // The spent tokens are left in place, so they still count if the same session id is published
    // again.
    return takeLocked(false);
}

std::vector<UploadReport> UploadGate::take() {
    QM_ASSERT_APP_THREAD();
    const std::lock_guard lock(mutex_);
    return takeLocked(false);
}

std::vector<UploadReport> UploadGate::takeOrRest() {
    QM_ASSERT_APP_THREAD();
    const std::lock_guard lock(mutex_);
    return takeLocked(true);
}

std::vector<UploadReport> UploadGate::takeLocked(bool rest) {
    // The empty check and the flag change share one lock. A report arriving just after finds the
    // flag down and wakes the thread, so none is left lying in the queue.
    if (rest && reports_.empty()) awake_ = false;
    return std::exchange(reports_, {});
}

bool UploadGate::claim(const QString& sessionId, const QString& fileId) {
    QM_ASSERT_APP_THREAD();
    const std::lock_guard lock(mutex_);
    if (!session_ || session_->sessionId != sessionId) return true;
    if (claimed_.contains(fileId)) return false;
    claimed_.insert(fileId);
    return true;
}

std::optional<AdmittedUpload> UploadGate::admit(const HttpRequest& request, qint64 bodySize) {
    const auto fileId = request.queryValue(QStringLiteral("fileId"));
    const auto token = request.queryValue(QStringLiteral("token"));
    const auto sessionId = request.queryValue(QStringLiteral("sessionId"));
    if (!fileId || !token || !sessionId) return std::nullopt;
    const std::lock_guard lock(mutex_);
    if (!session_ || request.peerAddress != session_->senderIp || *sessionId != session_->sessionId) return std::nullopt;
    const ReceivingFile* file = session_->files.find(*fileId);
    if (!file || file->token != token || claimed_.contains(*fileId)) return std::nullopt;
    // A body of another size than offered fails its file, which the route's handler reports.
    if (bodySize != file->file.size || (request.contentLength && static_cast<qint64>(*request.contentLength) != bodySize))
        return std::nullopt;
    // The last upload to begin may end the session, which only the application thread can do
    // before answering it, so that the sender's next offer finds the server free.
    if (static_cast<std::size_t>(claimed_.size()) + 1 >= session_->accepted) return std::nullopt;
    // Spent under the same lock as the checks above, so two requests with one token cannot both
    // pass. With 3 accepted files, the first two can be let in here; the third stops at 2 + 1 >=
    // 3.
    claimed_.insert(*fileId);
    UploadReport began;
    began.sessionId = *sessionId;
    began.fileId = *fileId;
    began.claimed = true;
    began.at = QDateTime::currentMSecsSinceEpoch();
    reports_.push_back(std::move(began));  // told with the outcome: a beginning alone wakes nobody
    // `file` points into the published session, so its data is copied while the lock is still
    // held.
    return AdmittedUpload{*sessionId, *fileId, file->file, file->desiredName.value_or(file->file.fileName),
                          session_->destination};
}

UploadGate::Answer UploadGate::report(UploadReport report) {
    bool wakes = false;
    Answer answer = Answer::here;
    {
        const std::lock_guard lock(mutex_);
        if (!session_ || session_->sessionId != report.sessionId) return Answer::withdrawn;
        // The exchange travels with the report only when all tokens are spent; otherwise it is
        // dropped here, as the calling thread answers.
        if (static_cast<std::size_t>(claimed_.size()) >= session_->accepted) answer = Answer::application;
        else report.exchange.reset();
        reports_.push_back(std::move(report));
        wakes = !std::exchange(awake_, true);
    }
    // Called after the lock is released, so the callback may use the gate without blocking on its
    // mutex.
    if (wakes && wake_) wake_();
    return answer;
}

}  // namespace qm
