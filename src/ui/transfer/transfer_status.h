#pragma once

#include "core/foundation/result.h"
#include "core/lan/receive_session.h"
#include "core/lan/receiving_files.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <optional>

class QWidget;

namespace qm {

// The label of a session in the progress card: empty before the transfer runs, the remaining
// time ("-" while unknown) while it sends, then how it ended.
QString sessionLabel(SessionStatus status, const std::optional<QString>& remainingTime);

// The orange round "i" that opens an error message, `size` pixels wide.
QPixmap infoMarkPixmap(int size, qreal devicePixelRatio = 1.0);

// The text and colour a file row shows for its state; no text while the file is being sent (a
// bar is shown instead).
struct FileStatusLook {
    QString text;
    QColor color;
};
FileStatusLook fileStatusLook(FileStatus status, const QWidget* widget);

// Why a file failed, in the user's words and language, told by the kind of its error: an answer's
// status in words, a cut connection or a file that could not be saved. The error's own text is for
// the log only.
QString fileProblemInWords(const Error& error, bool receiving);

}  // namespace qm
