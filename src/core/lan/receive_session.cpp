/*
 * Renders a receive session's state as text and answers two questions about its offered files,
 * reading the current file list on each call and caching nothing.
 */
#include "core/lan/receive_session.h"

#include "core/foundation/file_type.h"
#include "core/lan/record_text.h"

#include <QStringList>

namespace qm {

QString toString(SessionStatus status) {
    // Indexed by the enum's value, so the order must match SessionStatus: finished is 4 and gives
    // "SessionStatus.finished". An enumerator added without its name here would shift the names or
    // read past the end.
    static const char* const names[] = {"waiting",  "recipientBusy",      "declined",         "sending",
                                        "finished", "finishedWithErrors", "canceledBySender", "canceledByReceiver"};
    return QStringLiteral("SessionStatus.") + QString::fromLatin1(names[static_cast<int>(status)]);
}

QString ReceiveSessionState::toString() const {
    using record_text::optionalNumber;
    QStringList fileTexts;
    for (const auto& [id, file] : files) fileTexts << id + QStringLiteral(": ") + file.toString();
    // One arg() call fills every placeholder in a single pass, so a "%1" inside a file name stays
    // as it is.
    return QStringLiteral("ReceiveSessionState(sessionId: ***, status: %1, sender: %2, files: {%3}, startTime: %4, endTime: %5, destinationDirectory: %6, saveToGallery: %7, responseHandler: %8)")
        .arg(qm::toString(status), sender.toString(), fileTexts.join(QStringLiteral(", ")), optionalNumber(startTime),
             optionalNumber(endTime), destinationDirectory, saveToGallery ? QStringLiteral("true") : QStringLiteral("false"),
             responseHandler ? QStringLiteral("present") : QStringLiteral("null"));
}

std::optional<QString> ReceiveSessionState::message() const {
    // The size test comes first, so front() is never reached on an empty list.
    if (files.size() != 1 || files.front().second.file.fileType != FileType::text) return std::nullopt;
    return files.front().second.file.preview;
}

bool ReceiveSessionState::containsDirectories() const {
    for (const auto& [id, file] : files)
        if (file.file.fileName.contains(u'/')) return true;
    return false;
}

}  // namespace qm
