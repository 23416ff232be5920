#include "ui/transfer/transfer_status.h"

#include "core/i18n/failure_in_words.h"
#include "core/i18n/text_arg.h"
#include "core/i18n/translations.h"
#include "core/net/file_write.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/theme_colors.h"

#include <QPainter>
#include <QRegularExpression>

namespace qm {

QPixmap infoMarkPixmap(int size, qreal devicePixelRatio) {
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

QString fileProblemInWords(const QString& errorMessage, bool receiving) {
    // "[409] No session": the other device answered with a status.
    static const QRegularExpression answered(QStringLiteral("^\\[(\\d{3})\\]"));
    if (const QRegularExpressionMatch status = answered.match(errorMessage); status.hasMatch())
        return statusInWords(status.captured(1).toInt());
    if (errorMessage.startsWith(QLatin1StringView("The sender sent nothing"))) return t().progressPage.senderIdle();
    if (receiving && isNoSpaceText(errorMessage)) return t().progressPage.diskFull();
    // What a receiver reports besides a cut body is its own disk refusing the file.
    if (receiving && !errorMessage.startsWith(QLatin1StringView("The body ended early"))) return t().progressPage.notSaved();
    return t().progressPage.connectionLost();
}

}  // namespace qm
