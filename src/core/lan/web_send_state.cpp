/*
 * Describes the web share's records as text and finds visits and files by id. The lookups walk the
 * lists from the front, which keeps arrival order without a separate index.
 */
#include "core/lan/web_send_state.h"

#include "core/lan/record_text.h"

#include <QStringList>

namespace qm {

QString WebSendSession::toString() const {
    return QStringLiteral("WebSendSession(sessionId: ***, responseHandler: %1, ip: %2, deviceInfo: %3)")
        .arg(responseHandler ? QStringLiteral("present") : QStringLiteral("null"), ip, deviceInfo);
}

QString WebSendFile::toString() const {
    using namespace record_text;
    return QStringLiteral("WebSendFile(file: %1, asset: %2, path: %3, bytes: %4)")
        .arg(file.toString(), optionalText(asset), optionalText(path), optionalLength(bytes));
}

QString WebSendState::toString() const {
    QStringList sessionTexts;
    // The key is the session id too, so it is masked here as well as inside the session's own
    // text.
    for (const auto& [id, session] : sessions) sessionTexts << QStringLiteral("***: ") + session.toString();
    QStringList fileTexts;
    for (const auto& [id, file] : files) fileTexts << id + QStringLiteral(": ") + file.toString();
    return QStringLiteral("WebSendState(sessions: {%1}, files: {%2})")
        .arg(sessionTexts.join(QStringLiteral(", ")), fileTexts.join(QStringLiteral(", ")));
}

// The pointer leads into the `sessions` vector: adding or removing visits can invalidate it, so it
// should not be kept. Null means no such id.
const WebSendSession* WebSendState::session(const QString& sessionId) const {
    for (const auto& [id, session] : sessions)
        if (id == sessionId) return &session;
    return nullptr;
}

// As with session(), the result is valid only until `files` changes.
const WebSendFile* WebSendState::file(const QString& fileId) const {
    for (const auto& [id, file] : files)
        if (id == fileId) return &file;
    return nullptr;
}

}  // namespace qm
