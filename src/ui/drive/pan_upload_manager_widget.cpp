/*
 * Draws the transfer sheet of one drive and the thin line that follows its folder reads. The sheet
 * keeps no transfers of its own: rebuild takes the matching ones from the shared file states, has
 * statusOf judge each and makes fresh rows. A change in those states only starts a short timer,
 * whose end triggers rebuild, so a burst of progress costs one redraw. Cancel and retry go back to
 * the shared drive state, and their effect shows up through the same path. PanLoadingWidget has no
 * rows or timer and paints straight from its notifier's state.
 */
#include "ui/drive/pan_upload_manager_widget.h"

#include "core/drive/pan_loading_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/foundation/format_utils.h"
#include "core/i18n/failure_in_words.h"
#include "core/i18n/translations.h"
#include "ui/drive/drive_widgets.h"
#include "ui/views/elided_label.h"
#include "ui/views/material_colors.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

// Milliseconds from the first change to the rebuild that shows it; further changes within that
// span share the same rebuild.
constexpr int kRedrawMs = 100;

// A thin bar in `color` over the same colour at 20 %.
class TransferBar : public QWidget {
public:
    // The fraction is fixed for the bar's life, as each rebuild makes a new bar. It is kept
    // unbounded here and limited only when painting.
    TransferBar(double fraction, QColor color, QWidget* parent) : QWidget(parent), fraction_(fraction), color_(color) {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The clip rounds both fills alike, so a short filled part follows the bar's rounded end
        // instead of showing a square corner.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 2, 2);
        painter.setClipPath(clip);
        painter.fillRect(rect(), withOpacity(color_, 0.2));
        // A negative fraction, which stands for an unknown total, becomes 0 and leaves only the
        // pale track. At 0.25 a bar 200 px wide fills 50 px: from 0 to 50, or from 150 to 200 in a
        // right-to-left layout.
        QRectF done(0, 0, width() * qBound(0.0, fraction_, 1.0), height());
        if (layoutDirection() == Qt::RightToLeft) done.moveRight(width());
        painter.fillRect(done, color_);
    }

private:
    double fraction_;
    QColor color_;
};

}  // namespace

QString transferProgressText(const PanFileState& state) {
    // While the total is unknown the share is negative: the bytes moved say how far it got.
    if (state.percent < 0) return asReadableFileSize(state.bytes);
    // Shows one decimal and stops at the top: 0.4567 reads 45.7% and 1.04 reads 100.0%.
    return QString::number(std::min(state.percent, 1.0) * 100, 'f', 1) + u'%';
}

// Builds the header and an empty scrolling list, then hooks up the redraws and fills the rows
// once. The kind is set here for good, so uploads and downloads each need their own widget.
PanUploadManagerWidget::PanUploadManagerWidget(DriveScreenServices services, WebDavClient client, SelectSegmentInfo kind,
                                               QWidget* parent)
    : QWidget(parent), services_(std::move(services)), client_(std::move(client)), currentSelect_(kind), rows_(new QVBoxLayout) {
    setObjectName(QStringLiteral("panUploadManagerWidget"));
    const ThemeColors colors = themeColors(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("transferHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the tint and the rounded corners to the header itself; a
    // plain QWidget rule would match its labels and button too.
    header->setStyleSheet(QStringLiteral("QWidget#transferHeader { background: %1; border-top-left-radius: 16px;"
                                         " border-top-right-radius: 16px; }")
                              .arg(cssColor(withOpacity(colors.primary, 0.10))));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 8, 10);
    auto* icon = new QLabel(header);
    icon->setPixmap(iconPixmap(kind == SelectSegmentInfo::upload ? IconKind::arrowForward : IconKind::download,
                               colors.primary, 20, devicePixelRatioF()));
    const QString title = kind == SelectSegmentInfo::upload ? t().driveScreens.uploadManager() : t().driveScreens.downloadManager();
    auto* heading = new QLabel(title, header);
    heading->setObjectName(QStringLiteral("transferTitle"));
    setTextStyle(heading, 16, QFont::DemiBold);
    headerRow->addWidget(icon);
    headerRow->addWidget(heading, 1);
    headerRow->addWidget(makeDriveIconButton(IconKind::close, colors.onBackground, t().general.close(),
                                             [this] { emit closeRequested(); }, header));
    column->addWidget(header);
    setAccessibleName(title);

    auto* scroll = new QScrollArea(this);
    // Finished transfers hold no control: the list is a stop of its own, where the arrows scroll it.
    scroll->setAccessibleName(title);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(12, 10, 12, 10);
    rows_->setSpacing(8);
    list->addLayout(rows_);
    // Takes up the spare height, so that a few rows stay together at the top instead of spreading
    // out.
    list->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    redraw_.setSingleShot(true);
    redraw_.setInterval(kRedrawMs);
    connect(&redraw_, &QTimer::timeout, this, &PanUploadManagerWidget::rebuild);
    services_.drives->fileStates().watch(this, [this](const PanFileStates&) {
        // An active timer is left alone rather than restarted. Restarting it at each change would
        // put the redraw off again and again while progress arrives faster than the interval.
        if (!redraw_.isActive()) redraw_.start();
    });
    rebuild();
}

// Walks the shared list from its end, which gives newest first as long as new transfers are
// appended. From upload A, download B and upload C of this drive, the uploads come out as C, A.
std::vector<PanFileStateRef> PanUploadManagerWidget::shownTransfers() const {
    const bool uploads = currentSelect_ == SelectSegmentInfo::upload;
    std::vector<PanFileStateRef> shown;
    const std::vector<PanFileStateRef>& all = *services_.drives->fileStates().state().entries;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if ((*it)->entity.webdavClientId == client_.id() && (*it)->isUpload == uploads) shown.push_back(*it);
    }
    return shown;
}

// The worker's current task is tested before the result, so a transfer that runs again reads as
// running even if its state still carries an earlier result. The handler belongs to the whole
// drive, hence the comparison of entity ids: without it every row would read as running while one
// is.
TransferStatus PanUploadManagerWidget::statusOf(const PanFileState& state) const {
    const PanFileHandler* handler = services_.drives->getPanFileHandler(state.entity.webdavClientId);
    if (handler && handler->busy() && handler->currentTask() && handler->currentTask()->entity.id == state.entity.id) {
        return {themeColors(this).primary,
                handler->currentTask()->isUpload ? t().driveScreens.uploading() : t().driveScreens.downloading(), true};
    }
    // Neither running nor ended: the row is grey and has no status text.
    if (!state.result) return {kGrey, QString(), false};
    if (state.result->code == -2) return {kOrange, t().driveScreens.canceled(), false};
    if (state.result->code == -1) return {kRed, t().driveScreens.failed(), false};
    // Only -2 and -1 are told apart above; any other code, 0 included, reads as finished.
    return {kGreen, t().general.finished(), false};
}

// Throws all rows away and makes them again from the present states. Each row is a snapshot, so
// anything that must show a later change has to come through another rebuild.
void PanUploadManagerWidget::rebuild() {
    clearLayout(rows_);
    const ThemeColors colors = themeColors(this);
    for (const PanFileStateRef& state : shownTransfers()) {
        const TransferStatus status = statusOf(*state);
        auto* card = new DriveRow({}, this);
        card->setObjectName(QStringLiteral("transferRow"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(12, 8, 8, 8);
        column->setSpacing(4);
        auto* first = new QHBoxLayout;
        auto* icon = new QLabel(card);
        icon->setPixmap(iconPixmap(state->isUpload ? IconKind::arrowForward : IconKind::download, status.color, 18,
                                   devicePixelRatioF()));
        auto* name = new ElidedLabel(state->entity.fileName, card);
        setTextStyle(name, 14, QFont::Normal);
        first->addWidget(icon);
        first->addWidget(name, 1);
        // A failed transfer's bytes did not arrive, however many were sent: it shows why instead
        // of how far it got.
        const bool failed = state->result && state->result->code == -1;
        const QString percent = transferProgressText(*state);
        // A recorded failure is preferred, and the result's own message is used when there is
        // none. The result can be dereferenced here because `failed` already requires it.
        const QString reason = !failed ? QString() : state->failure ? failureInWords(*state->failure) : state->result->msg;
        if (!failed) {
            auto* progress = new QLabel(percent, card);
            progress->setObjectName(QStringLiteral("transferPercent"));
            setTextStyle(progress, 12, QFont::DemiBold, status.color);
            first->addWidget(progress);
        }
        column->addLayout(first);
        auto* second = new QHBoxLayout;
        if (failed) {
            auto* why = new QLabel(reason, card);
            why->setObjectName(QStringLiteral("transferFailure"));
            why->setWordWrap(true);
            setTextStyle(why, 12, QFont::Normal, colors.onBackground);
            second->addWidget(why, 1);
        } else {
            // Cancelled transfers come here too and keep the progress they reached. While the
            // total is unknown the bar stays empty and the label above carries the byte count.
            second->addWidget(new TransferBar(state->percent, status.color, card), 1);
        }
        auto* text = new QLabel(status.text, card);
        text->setObjectName(QStringLiteral("transferStatus"));
        setTextStyle(text, 12, QFont::Normal, status.color);
        second->addWidget(text);
        // cancelHandler takes the drive's uuid, not a transfer's id, so the button belongs only on
        // the row that statusOf matched with the drive's current task.
        if (status.running) {
            QToolButton* cancel = makeDriveIconButton(IconKind::close, colors.error, t().driveScreens.cancelTask(),
                                                      [this, uuid = state->entity.webdavClientId] {
                                                          services_.drives->cancelHandler(uuid);
                                                      },
                                                      card);
            cancel->setObjectName(QStringLiteral("cancelTransfer"));
            second->addWidget(cancel);
        } else if (failed && state->isUpload) {
            // Offered for failed uploads only; failed downloads and cancelled transfers get no
            // button. The lambda keeps a copy of the key, which identifies the upload without
            // holding on to its state.
            QToolButton* retry = makeDriveIconButton(IconKind::refresh, colors.primary, t().driveScreens.retry(),
                                                     [this, key = state->key()] { services_.drives->retryUpload(key); },
                                                     card);
            retry->setObjectName(QStringLiteral("retryTransfer"));
            second->addWidget(retry);
        }
        column->addLayout(second);
        // Joins the row into one phrase for screen readers, with the reason in place of the
        // progress after a failure, just as the visible labels do.
        card->setAccessibleName(state->entity.fileName + u' ' + (failed ? reason : percent) + u' ' + status.text);
        rows_->addWidget(card);
    }
}

QDialog* showPanUploadManagerDialog(QWidget* context, const DriveScreenServices& services, const WebDavClient& client,
                                    SelectSegmentInfo kind) {
    auto* widget = new PanUploadManagerWidget(services, client, kind);
    auto* sheet = new DriveSheet(widget, 0.7, 0.5, context);
    sheet->setObjectName(QStringLiteral("panUploadManagerSheet"));
    // Taken from the widget, whose constructor derived it from the kind, so the sheet and its
    // content carry the same title.
    sheet->setAccessibleName(widget->accessibleName());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(widget, &PanUploadManagerWidget::closeRequested, sheet, &QDialog::close);
    sheet->open();
    return sheet;
}

// The notifier is held by reference and must outlive this widget. Changes for other drives repaint
// the line as well, since they can turn it back to the background colour.
PanLoadingWidget::PanLoadingWidget(const PanLoadingNotifier& loading, QString clientId, QWidget* parent)
    : QWidget(parent), loading_(loading), clientId_(std::move(clientId)) {
    setObjectName(QStringLiteral("panLoadingWidget"));
    setFixedHeight(2);
    loading_.watch(this, [this](const LoadingState&) { update(); });
}

// A state without a client id applies to whichever drive the line stands for; one that names
// another drive leaves the line in the background colour. For its own drive, 1 means reading and
// -1 a failed read.
QColor PanLoadingWidget::lineColor() const {
    const LoadingState& state = loading_.state();
    const ThemeColors colors = themeColors(this);
    if (state.clientId && *state.clientId != clientId_) return colors.background;
    if (state.state == 1) return colors.primary;
    if (state.state == -1) return colors.error;
    return colors.background;
}

void PanLoadingWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const LoadingState& state = loading_.state();
    // Has to match the case in which lineColor returns the primary colour, as the progress below
    // is painted with it.
    const bool reading = state.state == 1 && (!state.clientId || *state.clientId == clientId_);
    // Outside a read the line is one solid colour, so a failure fills the full width whatever
    // progress was reached.
    if (!reading) return painter.fillRect(rect(), lineColor());
    painter.fillRect(rect(), withOpacity(lineColor(), 0.2));
    QRectF done(0, 0, width() * qBound(0.0, state.progress, 1.0), height());
    if (layoutDirection() == Qt::RightToLeft) done.moveRight(width());
    painter.fillRect(done, lineColor());
}

}  // namespace qm
