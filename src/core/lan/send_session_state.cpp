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
    for (const auto& [id, file] : files) fileTexts << id + QStringLiteral(": ") + file.toString();
    return QStringLiteral("SendSessionState(sessionId: %1, remoteSessionId: %2, background: %3, status: %4, target: %5, "
                          "files: {%6}, startTime: %7, endTime: %8, errorMessage: %9)")
        .arg(sessionId, masked(remoteSessionId), background ? QStringLiteral("true") : QStringLiteral("false"),
             qm::toString(status), target.toString(), fileTexts.join(QStringLiteral(", ")), optionalNumber(startTime),
             optionalNumber(endTime), optionalText(errorMessage));
}

const SendingFile* SendSessionState::file(const QString& fileId) const {
    for (const auto& [id, entry] : files)
        if (id == fileId) return &entry;
    return nullptr;
}

}  // namespace qm
