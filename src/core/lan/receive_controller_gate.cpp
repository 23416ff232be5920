// The receive controller's side of the upload gate: what it publishes, and the reports of the
// uploads taken on the server and disk threads.
#include "core/lan/receive_controller.h"

#include "core/foundation/random_id.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/received_file.h"

namespace qm {

std::shared_ptr<ReceiveDestination> ReceiveController::destinationFor(const QString& sessionId, const QString& path) {
    if (!destination_ || destinationSessionId_ != sessionId || destination_->path() != path) {
        destinationSessionId_ = sessionId;
        destination_ = std::make_shared<ReceiveDestination>(path);
    }
    return destination_;
}

void ReceiveController::publishAccepted(const QString& sessionId) {
    const ReceiveSessionState* session = sessionWithId(sessionId);
    if (!session || session->status != SessionStatus::sending) return;
    auto accepted = std::make_shared<AcceptedSession>();
    accepted->sessionId = sessionId;
    accepted->senderIp = session->sender.ip;
    accepted->files = session->files;  // shares the storage: the session's changes copy what they change
    accepted->accepted = session->files.queuedCount();
    accepted->destination = destinationFor(sessionId, session->destinationDirectory);
    accepted_ = accepted;
    gate_->publish(std::move(accepted));
}

void ReceiveController::withdrawAccepted() {
    accepted_.reset();
    applyReports(gate_->withdraw());
}

void ReceiveController::serverStopping() {
    accepted_.reset();
    gate_->withdraw();  // the session goes with the state
    offerSlot_.reset();  // an offer still being read goes with its connection
}

void ReceiveController::applyReports(std::vector<UploadReport> reports) {
    if (reports.empty()) return;
    idleWatch_.moved();
    struct Saved {
        QString fileId;
        ReceivingFile file;
        QString path;
    };
    std::vector<Saved> saved;
    std::vector<const UploadReport*> toAnswer;
    const QString sessionId = reports.front().sessionId;  // one batch, one session: the gate is withdrawn between two
    Device sender;
    bool applied = false;
    utils_.editSession(sessionId, [&](ReceiveSessionState& session) {
        applied = true;
        sender = session.sender;
        bool changed = false;
        for (const UploadReport& report : reports) {
            if (report.sessionId != sessionId) continue;
            if (report.claimed) {
                changed |= session.files.change(report.fileId, [](ReceivingFile& f) {
                    f.status = FileStatus::sending;
                    f.token.reset();  // one upload per token
                });
                if (!session.startTime) {
                    session.startTime = report.at;
                    changed = true;
                }
                continue;
            }
            if (report.exchange) toAnswer.push_back(&report);
            changed |= session.files.change(report.fileId, [&](ReceivingFile& f) {
                f.savedToGallery = false;
                if (report.outcome.ok()) {
                    saved.push_back({report.fileId, f, report.path});
                    f.status = FileStatus::finished;
                    f.path = report.path;
                    f.error.reset();
                } else {
                    f.status = FileStatus::failed;
                    f.error = report.outcome.error();
                    f.path.reset();
                }
            });
        }
        return changed;
    });
    // Uploads of a session gone (or of another) are answered as refused, and their files go.
    for (const UploadReport& report : reports) {
        if (!report.exchange || (applied && report.sessionId == sessionId)) continue;
        if (report.outcome.ok()) discardReceivedFile(report.path);
        ServerUtils::responseMessage(*report.exchange, 500, report.outcome.ok() ? QStringLiteral("Server is in invalid state")
                                                                              : QStringLiteral("Could not save file"));
    }
    if (!applied) return;

    for (const Saved& file : saved) services_.progress->setProgress(sessionId, file.fileId, 1.0);
    // Every row is counted before any upload is answered (see finishUpload).
    if (!saved.empty()) recordsInFlight_[sessionId] += static_cast<int>(saved.size());
    for (const UploadReport* report : toAnswer) completeUpload(report->exchange, sessionId, report->fileId);
    for (const Saved& file : saved) recordSaved(sessionId, file.fileId, file.file, file.path, sender, newRandomId());
    endSessionWhenDone(sessionId);
}

}  // namespace qm
