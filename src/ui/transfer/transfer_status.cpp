/*
 * Turns the state and the errors of a transfer into what the screens show for them. The functions
 * keep nothing between calls: texts come from t() and the primary colour from the widget's theme
 * at the moment of the call, so a caller has to ask again after a change of language or theme. The
 * warning orange marks both a failed file's text and the round mark.
 */
#include "ui/transfer/transfer_status.h"

#include "core/i18n/failure_in_words.h"
#include "core/i18n/text_arg.h"
#include "core/i18n/translations.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/theme_colors.h"

#include <QPainter>

namespace qm {

QPixmap infoMarkPixmap(int size, qreal devicePixelRatio) {
    // The pixmap is allocated in device pixels but drawn in logical ones: size 16 at ratio 2 gives
    // 32 x 32 pixels, while the painter still works in 0 to 16. Without the ratio set on it, the
    // drawing would fill only a quarter.
    QPixmap mark(QSize(size, size) * devicePixelRatio);
    mark.setDevicePixelRatio(devicePixelRatio);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawEllipse(QRectF(0, 0, size, size));
    QFont font;
    font.setBold(true);
    font.setPixelSize(size * 2 / 3);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("i"));
    return mark;
}

QString sessionLabel(SessionStatus status, const std::optional<QString>& remainingTime) {
    const Strings& strings = t();
    switch (status) {
    case SessionStatus::waiting:
    case SessionStatus::recipientBusy:
    case SessionStatus::declined: return {};
    case SessionStatus::sending:
        // No line at all until there is an estimate: a "-" read out tells nothing.
        return remainingTime ? strings.progressPage.total.title.sending(TextArg(*remainingTime)) : QString();
    case SessionStatus::finished: return strings.general.finished();
    case SessionStatus::finishedWithErrors: return strings.progressPage.total.title.finishedError();
    case SessionStatus::canceledBySender: return strings.progressPage.total.title.canceledSender();
    case SessionStatus::canceledByReceiver: return strings.progressPage.total.title.canceledReceiver();
    }
    // Kept outside the switch instead of in a default case, so a compiler can still warn when a
    // new state has no case.
    return {};
}

FileStatusLook fileStatusLook(FileStatus status, const QWidget* widget) {
    const Strings& strings = t();
    const QColor primary = themeColors(widget).primary;
    switch (status) {
    case FileStatus::queue: return {strings.general.queue(), primary};
    case FileStatus::skipped: return {strings.general.skipped(), QColor(0x9E, 0x9E, 0x9E)};
    case FileStatus::sending: return {{}, primary};
    case FileStatus::failed: return {strings.general.error(), kOrange};
    case FileStatus::finished: return {strings.general.done(), primary};
    }
    return {};
}

// The same kind may read differently on the two sides: a timeout gives senderIdle() to a receiver
// and connectionLost() to a sender. A new error kind without its own case ends in the last line,
// as a file not saved or a lost connection.
QString fileProblemInWords(const Error& error, bool receiving) {
    const auto& words = t().progressPage;
    switch (error.kind) {
    case ErrorKind::httpStatus: return statusInWords(error.httpStatus);
    case ErrorKind::cancelled: return words.fileCancelled();
    case ErrorKind::unreachable:
    case ErrorKind::connectionCut:
    case ErrorKind::certificate: return words.connectionLost();
    // A receiver's only time limit is the one on a sender that went quiet.
    case ErrorKind::timeout: return receiving ? words.senderIdle() : words.connectionLost();
    case ErrorKind::diskFull: return receiving ? words.diskFull() : words.connectionLost();
    default: break;
    }
    // What a receiver reports besides a cut body is its own disk refusing the file.
    return receiving ? words.notSaved() : words.connectionLost();
}

}  // namespace qm
