#include "ui/transfer/transfer_status.h"

#include "core/i18n/text_arg.h"
#include "core/i18n/translations.h"
#include "ui/views/theme_colors.h"

namespace qm {

QColor warningColor() { return QColor(0xFF, 0x98, 0x00); }

QString sessionLabel(SessionStatus status, const std::optional<QString>& remainingTime) {
    const Strings& strings = t();
    switch (status) {
    case SessionStatus::waiting:
    case SessionStatus::recipientBusy:
    case SessionStatus::declined: return {};
    case SessionStatus::sending:
        return strings.progressPage.total.title.sending(TextArg(remainingTime.value_or(QStringLiteral("-"))));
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
    case FileStatus::failed: return {strings.general.error(), warningColor()};
    case FileStatus::finished: return {strings.general.done(), primary};
    }
    return {};
}

}  // namespace qm
