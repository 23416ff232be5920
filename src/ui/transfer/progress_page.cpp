/*
 * Shows one transfer session on two stacked pages, one for the session while it can be found and
 * one for when it is gone. Notifier events do not draw by themselves: they start a short timer,
 * and refresh() then looks the session up again by its id, updates the rows through refreshRows()
 * and fills the card from the totals that call returns. Rows and byte counts stay empty until
 * start(), queued by the first show event, has taken the file list. The end button and the back
 * action both go through confirmAndEnd(), which asks first while files are being sent and leaves
 * the page through a callback.
 */
#include "ui/transfer/progress_page.h"

#include "core/foundation/format_utils.h"
#include "core/foundation/logger.h"
#include "core/i18n/text_arg.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/send_notifier.h"
#include "core/lan/server_notifier.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/dialogs/open_file.h"
#include "ui/dialogs/open_folder.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/transfer/cancel_session_dialog.h"
#include "ui/transfer/progress_file_model.h"
#include "ui/transfer/transfer_status.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/decorations.h"
#include "ui/views/activatable.h"
#include "ui/views/list_view_accessible.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/window/display_wake_lock.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace qm {
namespace {

const Logger progressPageLog(QStringLiteral("ProgressPage"));

// A file goes through the program's one opener, which tells the user when the system cannot open it.
void openReceivedFile(QWidget* context, const TransferServices& services, FileType type, const QString& path) {
    // A hook set in the services replaces the program's opener, and the widget and file type then
    // play no part.
    if (services.openPath) return services.openPath(path);
    openFile(context, type, path);
}

void openReceivedFolder(const TransferServices& services, const QString& folder) {
    if (services.openPath) return services.openPath(folder);
    openFolder(std::nullopt, folder);
}

// The label belongs to its parent from the start, but the caller still has to put it in a layout.
// The name becomes the object name.
QLabel* detailLine(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    setTextStyle(label, 14);
    return label;
}

}  // namespace

// Builds both pages, then connects the signals, then draws once. The services are moved into the
// member first, so the body reads services_ and not the parameter.
ProgressPage::ProgressPage(TransferServices services, bool withAppBar, bool cancelOnLeave, QString sessionId,
                           QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      withAppBar_(withAppBar),
      cancelOnLeave_(cancelOnLeave),
      sessionId_(std::move(sessionId)) {
    setObjectName(QStringLiteral("progressPage"));
    const Strings& strings = t();
    const ThemeColors colors = themeColors(this);
    // The order of the addWidget calls on this layout fixes the indexes refresh() uses: 0 is the
    // transfer page and 1 the page for a session that is gone.
    pages_ = new QStackedLayout(this);

    auto* transfer = new QWidget(this);
    auto* column = new QVBoxLayout(transfer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the title and, for a receive session, where the files go.
    auto* header = new QWidget(transfer);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 16, 20, 8);
    headerColumn->setSpacing(6);
    headerTitle_ = new QLabel(header);
    headerTitle_->setObjectName(QStringLiteral("progressTitle"));
    setTextStyle(headerTitle_, 28, QFont::DemiBold);
    headerColumn->addWidget(headerTitle_);
    destinationRow_ = new QWidget(header);
    auto* destinationLine = new QHBoxLayout(destinationRow_);
    destinationLine->setContentsMargins(0, 0, 0, 0);
    destinationLine->setSpacing(0);
    auto* destinationCaption = new QLabel(strings.settingsTab.receive.destination() + QStringLiteral(": "), destinationRow_);
    setTextStyle(destinationCaption, 14, QFont::Normal, colors.muted);
    destination_ = new QPushButton(destinationRow_);
    destination_->setObjectName(QStringLiteral("progressDestination"));
    destination_->setFlat(true);
    destination_->setCursor(Qt::PointingHandCursor);
    destination_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; font-size: %2; }")
                                    .arg(cssColor(colors.primary), cssFontSize(14)));
    // The session is looked up at the time of the click and not captured, because it may have
    // closed since the button was drawn. In that case the click does nothing.
    connect(destination_, &QPushButton::clicked, this, [this] {
        if (const ReceiveSessionState* received = receiveSession()) openReceivedFolder(services_, received->destinationDirectory);
    });
    destinationLine->addWidget(destinationCaption);
    destinationLine->addWidget(destination_);
    destinationLine->addStretch(1);
    headerColumn->addWidget(destinationRow_);
    // With an app bar the page's own header stays hidden, though refresh() goes on filling its
    // labels.
    header->setVisible(!withAppBar_);
    column->addWidget(header);

    error_ = new QLabel(transfer);
    error_->setObjectName(QStringLiteral("progressError"));
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->setContentsMargins(20, 4, 20, 4);
    setTextStyle(error_, 14, QFont::Normal, kOrange);
    error_->hide();
    column->addWidget(error_);

    // The files: one painted row each, never one widget per file.
    model_ = new ProgressFileModel(this);
    list_ = new QListView(transfer);
    speakListRows(list_);
    list_->setObjectName(QStringLiteral("progressFiles"));
    list_->setModel(model_);
    list_->setItemDelegate(new ProgressFileDelegate(list_));
    // Lets the view measure one row and use that size for the rest, which keeps long lists cheap
    // to lay out. The delegate must therefore give all rows the same height.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    connect(list_, &QListView::clicked, this, &ProgressPage::onRowClicked);
    // The stretch factor hands spare height to the list, while the header, error line and card
    // keep their natural heights.
    column->addWidget(list_, 1);

    // The card at the bottom.
    auto* card = new QWidget(transfer);
    card->setObjectName(QStringLiteral("progressCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector uses the object name set above, so the background and rounded corners apply to
    // the card and do not spread to the widgets inside it. Renaming the object would drop the
    // style.
    card->setStyleSheet(QStringLiteral("#progressCard { background: %1; border-top-left-radius: 16px; border-top-right-radius: 16px; }")
                            .arg(cssColor(colors.surface)));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(20, 16, 20, 12);
    cardColumn->setSpacing(8);
    sessionLabel_ = new QLabel(card);
    sessionLabel_->setObjectName(QStringLiteral("progressSessionLabel"));
    setTextStyle(sessionLabel_, 20);
    cardColumn->addWidget(sessionLabel_);
    totalBar_ = new CustomProgressBar(0, 5, card);
    cardColumn->addWidget(totalBar_);
    detailsBox_ = new QWidget(card);
    auto* detailsColumn = new QVBoxLayout(detailsBox_);
    detailsColumn->setContentsMargins(0, 4, 0, 0);
    detailsColumn->setSpacing(2);
    count_ = detailLine(detailsBox_, "progressCount");
    size_ = detailLine(detailsBox_, "progressSize");
    speed_ = detailLine(detailsBox_, "progressSpeed");
    detailsColumn->addWidget(count_);
    detailsColumn->addWidget(size_);
    detailsColumn->addWidget(speed_);
    cardColumn->addWidget(detailsBox_);
    // Created without a parent; the card's column takes ownership when the layout is added to it
    // below.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    details_ = makeTextButton(strings.general.hide(), card);
    details_->setObjectName(QStringLiteral("progressDetailsButton"));
    end_ = makeTransferButton(strings.general.cancel(), IconKind::close, ButtonTone::primary, card);
    end_->setObjectName(QStringLiteral("progressEndButton"));
    buttons->addWidget(details_);
    buttons->addWidget(end_);
    cardColumn->addLayout(buttons);
    column->addWidget(card);

    // What is left when the session is gone.
    auto* gone = new QWidget(this);
    auto* goneColumn = new QVBoxLayout(gone);
    goneColumn->setContentsMargins(20, 16, 20, 16);
    endReason_ = new QLabel(gone);
    endReason_->setObjectName(QStringLiteral("progressEndReason"));
    endReason_->setWordWrap(true);
    endReason_->setAlignment(Qt::AlignCenter);
    endReason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(endReason_, 16, QFont::Normal, kOrange);
    endReason_->hide();
    return_ = makeTextButton(strings.general.transferCompleteReturn(), gone);
    return_->setObjectName(QStringLiteral("progressReturnButton"));
    goneColumn->addStretch(1);
    goneColumn->addWidget(endReason_);
    goneColumn->addWidget(return_, 0, Qt::AlignCenter);
    goneColumn->addStretch(1);

    pages_->addWidget(transfer);
    pages_->addWidget(gone);

    // Redraws directly instead of through the timer, so the box opens or closes at once.
    connect(details_, &QPushButton::clicked, this, [this] {
        detailsShown_ = !detailsShown_;
        refresh();
    });
    // The answer may come from a dialog long after the click, when this page could already be
    // deleted. The guarded pointer is tested before any member is touched, and the page stays open
    // when the user declines.
    connect(end_, &QPushButton::clicked, this, [this] {
        confirmAndEnd([this, self = QPointer<ProgressPage>(this)](bool ended) {
            if (ended && self) popSelf();
        });
    });
    // Leaves the whole stack of pages, unlike the end button, which goes back one page.
    connect(return_, &QPushButton::clicked, this, [this] {
        if (services_.navigator) services_.navigator->popToRoot();
    });

    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kRefreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &ProgressPage::refresh);
    // The new state handed to the callback is ignored, since refresh() reads the current state
    // itself when the timer fires. Several changes within one interval thus cost a single redraw.
    if (services_.server) services_.server->watch(this, [this](const auto&) { scheduleRefresh(); });
    if (services_.sender) services_.sender->watch(this, [this](const auto&) { scheduleRefresh(); });
    if (services_.progress) {
        // Only remembers which file moved; the redraw is scheduled by the separate changed signal
        // below. The set keeps one entry for a file that reports many times between two redraws.
        connect(services_.progress, &ProgressNotifier::fileChanged, this, [this](const QString& session, const QString& file) {
            if (session == sessionId_) progressed_.insert(file);
        });
        connect(services_.progress, &ProgressNotifier::changed, this, &ProgressPage::scheduleRefresh);
    }
    // Gives the labels and the page choice a valid state before the first show. No rows appear
    // yet, because the file list is still empty.
    refresh();
}

// Defined here and not in the header because the wake lock is only forward declared there, and its
// unique_ptr needs the complete type to delete it.
ProgressPage::~ProgressPage() = default;

// A clock supplied by the services takes the place of the system clock. It has to count
// milliseconds on the same scale as the session's start and end times, which are subtracted from
// it.
qint64 ProgressPage::now() const {
    return services_.now ? services_.now() : QDateTime::currentMSecsSinceEpoch();
}

// The pointer reaches into state owned by the server notifier, so callers look it up afresh for
// each use instead of keeping it.
const ReceiveSessionState* ProgressPage::receiveSession() const {
    if (!services_.server || !services_.server->state()) return nullptr;
    const std::optional<ReceiveSessionState>& session = services_.server->state()->session;
    // Only the receive session this screen was opened for; a send screen never shows another
    // device's incoming files.
    return session && session->sessionId == sessionId_ ? &*session : nullptr;
}

// As with the receive session, the result points into the notifier's own map and is not to be
// stored. An unknown id gives null.
const SendSessionState* ProgressPage::sendSession() const {
    if (!services_.sender) return nullptr;
    const auto it = services_.sender->state().find(sessionId_);
    return it == services_.sender->state().end() ? nullptr : &it->second;
}

// Copies the status and times out of the session, so the view stays readable even if the
// notifier's state changes afterwards. An empty result is what marks the session as gone.
std::optional<ProgressPage::SessionView> ProgressPage::sessionView() const {
    if (const ReceiveSessionState* received = receiveSession())
        return SessionView{received->status, received->startTime, received->endTime, true};
    if (const SendSessionState* sent = sendSession())
        return SessionView{sent->status, sent->startTime, sent->endTime, false};
    return std::nullopt;
}

QString ProgressPage::title() const {
    return receiveSession() ? t().progressPage.titleReceiving() : t().progressPage.titleSending();
}

// Show events come again whenever the page is hidden and shown, so the flag lets the start step
// run once. The queued call is bound to this object and is dropped if the page is destroyed first.
void ProgressPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    // After the first frame, as the files are known by then.
    QTimer::singleShot(0, this, &ProgressPage::start);
}

// Takes the wake lock, which then lives as long as the page, and fixes which files count. With
// files of 100, 200 and 300 bytes of which the second is skipped, the accepted set holds two ids
// and the expected total is 400. A file skipped after this point does not change either number.
void ProgressPage::start() {
    const auto bus = services_.displayBus ? services_.displayBus() : QDBusConnection::sessionBus();
    wakeLock_ = std::make_unique<DisplayWakeLock>(
        [](const QString& error) { progressPageLog.warning(QStringLiteral("屏幕唤醒异常：") + error); }, bus);

    shownFiles_.clear();
    acceptedFileIds_.clear();
    if (const ReceiveSessionState* received = receiveSession()) {
        for (const auto& [id, file] : received->files) {
            shownFiles_.push_back(file.file);
            if (file.status != FileStatus::skipped) acceptedFileIds_.insert(id);
        }
    } else if (const SendSessionState* sent = sendSession()) {
        for (const auto& [id, file] : sent->files) {
            shownFiles_.push_back(file->file);
            if (file->status != FileStatus::skipped) acceptedFileIds_.insert(id);
        }
    }
    // The member starts at the largest qint64 as a mark for not known, so it must be set to zero
    // before sizes are added, or the sum would overflow.
    expectedBytes_ = 0;
    for (const FileDto& file : shownFiles_)
        if (acceptedFileIds_.contains(file.id)) expectedBytes_ += file.size;
    refresh();
}

// A running timer is left alone and not restarted, otherwise a steady stream of reports could put
// off the redraw without end. Reports at 0, 30 and 60 ms lead to one redraw about 100 ms after the
// first.
void ProgressPage::scheduleRefresh() {
    if (!refreshTimer_.isActive()) refreshTimer_.start();
}

// Redraws everything from the current state. It runs from the timer and also directly after a
// click or an end reason, so it first stops a pending timer whose work it is about to do.
void ProgressPage::refresh() {
    refreshTimer_.stop();
    const std::optional<SessionView> view = sessionView();
    if (!view) {
        // Nothing below can be filled without a session, so the transfer page keeps its last
        // contents, hidden behind the other page.
        pages_->setCurrentIndex(1);
        return;
    }
    pages_->setCurrentIndex(0);
    const Strings& strings = t();

    headerTitle_->setText(title());
    list_->setAccessibleName(title());
    const ReceiveSessionState* received = receiveSession();
    destinationRow_->setVisible(received != nullptr);
    if (received) destination_->setText(isolateValue(received->destinationDirectory));
    // The send session is looked up only when this is not a receive session, so the error line
    // stays hidden while receiving.
    const SendSessionState* sent = received ? nullptr : sendSession();
    error_->setVisible(sent && sent->error);
    if (sent && sent->error) error_->setText(fileProblemInWords(*sent->error, false));

    // The rows must be brought up to date before the card is filled, because the totals are read
    // from the model behind them.
    const ProgressTotals totals = refreshRows(*view);
    const qint64 currentBytes = totals.bytesDone;

    // The average since the start in bytes per second, not the momentary rate: 2,048,000 bytes in
    // 4,000 ms give 512,000. Once the session has an end time the elapsed time stops growing and
    // the figure settles. An elapsed time of zero leaves the speed empty instead of dividing by
    // it.
    std::optional<qint64> speed;
    if (view->startTime && currentBytes >= kSpeedThreshold) {
        const qint64 elapsed = view->endTime.value_or(now()) - *view->startTime;
        if (elapsed != 0) speed = currentBytes * 1000 / elapsed;
    }
    // The stamp starts at zero, so with the system clock the first known speed yields a text at
    // once. After that the old text is kept until a second has passed, which stops it from
    // flickering with each redraw.
    if (speed && *speed > 0 && now() - remainingTimeStamp_ >= kRemainingTimeRefreshMs) {
        remainingTimeText_ = getRemainingTime(*speed, expectedBytes_ - currentBytes);
        remainingTimeStamp_ = now();
    }

    // The namespace is spelled out because the class has a member function of the same name that
    // would hide the free function.
    sessionLabel_->setText(qm::sessionLabel(view->status, remainingTimeText_));
    // A screen reader hears each change of the session's state, not every new remaining time.
    if (announcedStatus_ != view->status) {
        announcedStatus_ = view->status;
        sessionLabel_->setAccessibleName(sessionLabel_->text().isEmpty() ? title() : sessionLabel_->text());
        end_->setAccessibleDescription(sessionLabel_->accessibleName());
        announce(sessionLabel_);
    }
    // An expected total of zero, as when no file was accepted or all are empty, shows an empty bar
    // and avoids a division by zero. Otherwise 300 of 400 bytes give 0.75.
    totalBar_->setProgress(expectedBytes_ == 0 ? 0.0 : static_cast<double>(currentBytes) / static_cast<double>(expectedBytes_));
    count_->setText(strings.progressPage.total.count(TextArg(totals.finishedFiles), TextArg(static_cast<qint64>(acceptedFileIds_.size()))));
    // The largest qint64 means start() has not summed the sizes yet, so a dash stands in for the
    // number.
    const QString expected = expectedBytes_ == std::numeric_limits<qint64>::max() ? QStringLiteral("-")
                                                                                  : asReadableFileSize(expectedBytes_);
    size_->setText(strings.progressPage.total.size(TextArg(asReadableFileSize(currentBytes)), TextArg(expected)));
    speed_->setVisible(speed.has_value());
    if (speed) speed_->setText(strings.progressPage.total.speed(TextArg(asReadableFileSize(*speed))));
    detailsBox_->setVisible(detailsShown_);
    details_->setText(detailsShown_ ? strings.general.hide() : strings.general.advanced());

    // Sending is the one status in which the button cancels; all others read as done.
    // confirmAndEnd() makes the same split when it decides whether to ask.
    const bool sending = view->status == SessionStatus::sending;
    end_->setText(sending ? strings.general.cancel() : strings.general.done());
    end_->setIcon(makeIcon(sending ? IconKind::close : IconKind::check, Qt::white));
}

namespace {

// A file waiting or on its way when either side cancelled the session did not fail: it was
// cancelled, and reads so.
bool stoppedByCancel(SessionStatus session, FileStatus status) {
    const bool cancelled = session == SessionStatus::canceledBySender || session == SessionStatus::canceledByReceiver;
    return cancelled && (status == FileStatus::queue || status == FileStatus::sending || status == FileStatus::failed);
}

// The reason shown for a failed file: none for a cancelled one, else in the user's words.
std::optional<QString> shownProblem(const std::optional<Error>& error, bool cancelled, bool receiving) {
    if (!error || cancelled) return std::nullopt;
    return fileProblemInWords(*error, receiving);
}

}  // namespace

// Builds a row from the file's record and its progress. The session of the kind named in the view
// must still exist and the position must lie within its file list, as both are used unchecked;
// refreshRows() meets this by taking positions from the same session.
ProgressFileRow ProgressPage::rowAt(const SessionView& view, std::size_t position) const {
    const auto fraction = [this](const QString& id) {
        return services_.progress ? services_.progress->getProgress(sessionId_, id) : 0.0;
    };
    if (view.receiving) {
        const auto& [id, file] = receiveSession()->files[position];
        const bool cancelled = stoppedByCancel(view.status, file.status);
        ProgressFileRow row{id, file.desiredName.value_or(file.file.fileName), file.file.size, file.file.fileType,
                            file.status, fraction(id), std::nullopt, file.savedToGallery,
                            shownProblem(file.error, cancelled, true)};
        // The path is what makes a received row open on a click, so it is set only for a finished
        // file that did not go to the gallery.
        if (file.status == FileStatus::finished && !file.savedToGallery) row.path = file.path;
        row.cancelled = cancelled;
        return row;
    }
    const auto& [id, shared] = sendSession()->files[position];
    const SendingFile& file = *shared;
    const bool cancelled = stoppedByCancel(view.status, file.status);
    return {id, file.file.fileName, file.file.size, file.file.fileType, file.status, fraction(id), file.path, false,
            shownProblem(file.error, cancelled, false), cancelled};
}

// Brings the model in line with the session, either by replacing all rows or by rebuilding only
// those that differ, and returns the model's totals. Returning early leaves the drawn state
// untouched, so the first real draw after start() still replaces everything.
ProgressTotals ProgressPage::refreshRows(const SessionView& view) {
    // Rows appear only once the start step has taken the files, as the counts do.
    if (shownFiles_.empty()) return {};
    const std::size_t count = view.receiving ? receiveSession()->files.size() : sendSession()->files.size();
    // A cancel changes how the waiting files read without changing their records.
    const bool whole = drawnReceiving_ != view.receiving || static_cast<std::size_t>(model_->rowCount()) != count ||
                       drawnStatus_ != view.status;
    drawnStatus_ = view.status;
    // Otherwise only the files whose record or progress moved since the last redraw are looked at.
    std::vector<std::size_t> changed;
    // The comparison with the last drawn list has to come before that list is overwritten, or no
    // record would ever appear changed. The list is stored in the whole case as well, to serve as
    // the base for the next redraw.
    if (view.receiving) {
        if (!whole) changed = receiveSession()->files.changedSince(drawnReceived_);
        drawnReceived_ = receiveSession()->files;
    } else {
        if (!whole) changed = sendSession()->files.changedSince(drawnSent_);
        drawnSent_ = sendSession()->files;
    }
    drawnReceiving_ = view.receiving;
    if (whole) {
        std::vector<ProgressFileRow> rows;
        rows.reserve(count);
        for (std::size_t i = 0; i < count; ++i) rows.push_back(rowAt(view, i));
        model_->setRows(std::move(rows));
    } else {
        // Adds the files whose bar moved though their record did not. A position can occur twice
        // when both changed, which is harmless because both entries are built from the same
        // current state.
        for (const QString& id : std::as_const(progressed_))
            for (const int position : model_->positionsOf(id)) changed.push_back(static_cast<std::size_t>(position));
        std::vector<std::pair<std::size_t, ProgressFileRow>> rows;
        rows.reserve(changed.size());
        for (const std::size_t position : changed) rows.emplace_back(position, rowAt(view, position));
        model_->updateRows(std::move(rows));
    }
    // Cleared after a whole redraw too, since rebuilding the rows has already read the latest
    // progress.
    progressed_.clear();
    return model_->totals();
}

// The text is set before refresh() so that it is in place when the page switches, and it is
// announced last, after the switch. The label sits on the second page, so it stays out of sight
// while the session can still be found.
void ProgressPage::showEndReason(const QString& text) {
    endReason_->setText(text);
    endReason_->setAccessibleName(text);
    return_->setAccessibleDescription(text);
    endReason_->show();
    refresh();
    announce(endReason_);
}

void ProgressPage::onRowClicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    const ProgressFileRow& row = model_->row(index.row());
    const QRect rect = list_->visualRect(index);
    // The clicked signal carries an index but no position, so the cursor is read to tell a click
    // on the info mark from one elsewhere in the row.
    const QPoint at = list_->viewport()->mapFromGlobal(QCursor::pos());
    // The mark's area is widened by 6 pixels on each side to make it easier to hit: a mark 16
    // pixels wide answers over 28. A click outside it falls through to opening the file.
    if (row.errorMessage && row.status != FileStatus::sending &&
        ProgressFileDelegate::infoMarkRect(rect, list_->font(), ProgressFileDelegate::statusText(row), list_->layoutDirection())
            .adjusted(-6, -6, 6, 6)
            .contains(at)) {
        auto* dialog = new ErrorDialog(*row.errorMessage, this);
        // open() returns at once, so the dialog must delete itself when it is closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return;
    }
    // Rows of a send session carry a path as well, but a click opens files only for a receive
    // session.
    if (row.path && receiveSession()) openReceivedFile(this, services_, row.fileType, *row.path);
}

// Ends the session, after a question if it is still sending, and passes the answer to the
// callback. Without a session, or with one that is already over, the callback gets true straight
// away.
void ProgressPage::confirmAndEnd(std::function<void(bool)> done) {
    const std::optional<SessionView> view = sessionView();
    const auto end = [this, self = QPointer<ProgressPage>(this), done = std::move(done)](bool confirmed) {
        // The session is looked up again here because it may have ended while the question was
        // open. A finished session is closed through the same cancel call. The callback runs even
        // if the page is gone, so callers have to guard their own use of it.
        if (confirmed && self) {
            if (receiveSession()) services_.server->cancelSession();
            else if (sendSession()) services_.sender->cancelSession(sessionId_);  // the peer is told meanwhile
        }
        done(confirmed);
    };
    if (view && view->status == SessionStatus::sending) {
        CancelSessionDialog::ask(this, end);
        return;
    }
    end(true);
}

// With cancelOnLeave_ unset, a sending session is left running and the page closes at once. With
// it set, the same session leads to the question first. A session in any status other than sending
// or finished with errors is closed without a question in both cases.
void ProgressPage::handleBack() {
    const std::optional<SessionView> view = sessionView();
    const bool keepsRunning =
        view && (view->status == SessionStatus::sending || view->status == SessionStatus::finishedWithErrors);
    if (view && (cancelOnLeave_ || !keepsRunning)) {
        confirmAndEnd([this, self = QPointer<ProgressPage>(this)](bool ended) {
            if (ended && self) popSelf();
        });
        return;
    }
    popSelf();
}

void ProgressPage::popSelf() {
    if (services_.navigator) services_.navigator->pop();
}

}  // namespace qm
