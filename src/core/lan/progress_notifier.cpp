#include "core/lan/progress_notifier.h"

namespace qm {

void ProgressNotifier::setProgress(const QString& sessionId, const QString& fileId, double fraction) {
    progress_[sessionId][fileId] = fraction;
    emit changed();
}

void ProgressNotifier::removeSession(const QString& sessionId) {
    progress_.erase(sessionId);
    emit changed();
}

double ProgressNotifier::getProgress(const QString& sessionId, const QString& fileId) const {
    const auto session = progress_.find(sessionId);
    if (session == progress_.end()) return 0;
    const auto file = session->second.find(fileId);
    return file == session->second.end() ? 0 : file->second;
}

int ProgressNotifier::getFinishedCount(const QString& sessionId) const {
    const auto session = progress_.find(sessionId);
    if (session == progress_.end()) return 0;
    int count = 0;
    for (const auto& [id, fraction] : session->second) count += fraction == 1.0 ? 1 : 0;
    return count;
}

}  // namespace qm
