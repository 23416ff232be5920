#include "core/lan/send_session_state.h"

#include "core/lan/record_text.h"

#include <QStringList>

namespace qm {

using namespace record_text;

void SendCancelHandle::attach(HttpCall call) {
    call_ = std::move(call);
    if (cancelled_) call_.cancel();
}

void SendCancelHandle::cancel() {
    cancelled_ = true;
    call_.cancel();
}

QString SendingFile::toString() const {
    return QStringLiteral("SendingFile(file: %1, status: %2, token: %3, asset: %4, path: %5, bytes: %6, errorMessage: %7)")
        .arg(file.toString(), qm::toString(status), masked(token), optionalText(asset), optionalText(path),
             optionalLength(bytes), optionalText(errorMessage));
}

QString SendSessionState::toString() const {
    QStringList fileTexts;
    for (const auto& [id, file] : files) fileTexts << id + QStringLiteral(": ") + file->toString();
    return QStringLiteral("SendSessionState(sessionId: %1, remoteSessionId: %2, background: %3, status: %4, target: %5, "
                          "files: {%6}, startTime: %7, endTime: %8, errorMessage: %9)")
        .arg(sessionId, masked(remoteSessionId), background ? QStringLiteral("true") : QStringLiteral("false"),
             qm::toString(status), target.toString(), fileTexts.join(QStringLiteral(", ")), optionalNumber(startTime),
             optionalNumber(endTime), optionalText(errorMessage));
}

bool SendSessionState::operator==(const SendSessionState& other) const {
    const auto sameFiles = [&] {
        if (files.size() != other.files.size()) return false;
        for (size_t i = 0; i < files.size(); ++i) {
            const auto& [id, file] = files[i];
            const auto& [otherId, otherFile] = other.files[i];
            if (id != otherId || (file != otherFile && *file != *otherFile)) return false;
        }
        return true;
    };
    return sessionId == other.sessionId && remoteSessionId == other.remoteSessionId &&
           background == other.background && status == other.status && target == other.target &&
           startTime == other.startTime && endTime == other.endTime && cancelToken == other.cancelToken &&
           errorMessage == other.errorMessage && sameFiles();
}

const SendingFile* SendSessionState::file(const QString& fileId) const {
    for (const auto& [id, entry] : files)
        if (id == fileId) return entry.get();
    return nullptr;
}

}  // namespace qm
