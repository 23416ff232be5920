/*
 * Keeps the fractions and a running count of finished files per session, so that reading the count
 * needs no pass over the files.
 */
#include "core/lan/progress_notifier.h"

#include "core/foundation/app_thread.h"

namespace qm {

void ProgressNotifier::setProgress(const QString& sessionId, const QString& fileId, double fraction) {
    QM_ASSERT_APP_THREAD();
    SessionProgress& session = sessions_[sessionId];
    double& stored = session.fractions[fileId];
    // Adds the new state and subtracts the old: 0.5 to 1.0 gives +1, a repeated 1.0 gives 0, and
    // 1.0 back to 0.5 gives -1. A new file's stored value starts at 0.
    session.finished += (fraction == 1.0 ? 1 : 0) - (stored == 1.0 ? 1 : 0);
    stored = fraction;
    emit fileChanged(sessionId, fileId);
    emit changed();
}

void ProgressNotifier::removeSession(const QString& sessionId) {
    QM_ASSERT_APP_THREAD();
    sessions_.remove(sessionId);
    emit changed();
}

double ProgressNotifier::getProgress(const QString& sessionId, const QString& fileId) const {
    const auto session = sessions_.constFind(sessionId);
    return session == sessions_.cend() ? 0 : session->fractions.value(fileId, 0);
}

int ProgressNotifier::getFinishedCount(const QString& sessionId) const {
    const auto session = sessions_.constFind(sessionId);
    return session == sessions_.cend() ? 0 : session->finished;
}

}  // namespace qm
