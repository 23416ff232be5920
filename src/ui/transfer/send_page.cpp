/*
 * Builds the screen of one outgoing transfer and keeps it current. The constructor lays out fixed
 * slots, watches the sender and the own device, and calls refresh() once; each later notification
 * calls refresh() again, which finds the session by its id and brings tiles, status and button
 * into line. cancel() copies both devices before it ends the session, so the tiles have something
 * to show when the session is gone.
 */
#include "ui/transfer/send_page.h"

#include "core/i18n/translations.h"
#include "core/lan/send_notifier.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/transfer/transfer_status.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/device_views.h"
#include "ui/views/motion.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kMaxContentWidth = 550;

// Returns the fade wrapper around the label, not the label itself, so the wrapper is what the
// column lays out.
QWidget* arrowView(QWidget* parent) {
    auto* arrow = new QLabel(parent);
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setPixmap(QPixmap(QStringLiteral(":/assets/img/arrow-down.png"))
                         .scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return new InitialFadeTransition(arrow, std::chrono::milliseconds(300), std::chrono::milliseconds(400), parent);
}

}  // namespace

SendPage::SendPage(TransferServices services, QString sessionId, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), sessionId_(std::move(sessionId)) {
    setObjectName(QStringLiteral("sendPage"));
    pages_ = new QStackedLayout(this);

    // The column of devices, at most 550 px wide, centred.
    auto* outer = new QWidget(this);
    auto* centring = new QHBoxLayout(outer);
    centring->setContentsMargins(20, 30, 20, 20);
    content_ = new QWidget(outer);
    content_->setMaximumWidth(kMaxContentWidth);
    centring->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Both slots start empty and only mark places in the column: setTile() fills them and can swap
    // a tile without moving the arrow or the status below.
    ownSlot_ = new QVBoxLayout;
    column->addLayout(ownSlot_);
    column->addSpacing(40);
    column->addWidget(arrowView(content_));
    column->addSpacing(40);
    targetSlot_ = new QVBoxLayout;
    column->addLayout(targetSlot_);
    column->addSpacing(30);

    // Status text, info button and end button share one box inside one fade, so refresh() hides
    // all three by hiding statusArea_ alone.
    auto* statusBox = new QWidget(content_);
    auto* statusColumn = new QVBoxLayout(statusBox);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(16);
    auto* statusRow = new QHBoxLayout;
    statusRow->addStretch(1);
    status_ = new QLabel(statusBox);
    status_->setObjectName(QStringLiteral("sendStatus"));
    status_->setAlignment(Qt::AlignCenter);
    setTextStyle(status_, 15);
    statusRow->addWidget(status_);
    errorInfo_ = new QToolButton(statusBox);
    errorInfo_->setObjectName(QStringLiteral("sendErrorInfo"));
    errorInfo_->setAutoRaise(true);
    errorInfo_->setIcon(QIcon(infoMarkPixmap(20, devicePixelRatioF())));
    errorInfo_->setIconSize(QSize(20, 20));
    errorInfo_->setAccessibleName(t().general.error());
    statusRow->addWidget(errorInfo_);
    statusRow->addStretch(1);
    statusColumn->addLayout(statusRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    end_ = makeTransferButton(t().general.cancel(), IconKind::close, ButtonTone::plain, statusBox);
    end_->setObjectName(QStringLiteral("sendEndButton"));
    buttonRow->addWidget(end_);
    buttonRow->addStretch(1);
    statusColumn->addLayout(buttonRow);
    statusArea_ = new InitialFadeTransition(statusBox, std::chrono::milliseconds(300), std::chrono::milliseconds(400), content_);
    column->addWidget(statusArea_);
    column->addStretch(1);

    blank_ = new QLabel(t().sendPage.blank(), this);
    blank_->setAlignment(Qt::AlignCenter);
    // The device column has to be added first, because refresh() selects it by index 0.
    pages_->addWidget(outer);
    pages_->addWidget(blank_);

    // The session is looked up at the click instead of being captured, since its state may have
    // changed after the button appeared. open() returns at once, so the dialog deletes itself on
    // closing.
    connect(errorInfo_, &QToolButton::clicked, this, [this] {
        const SendSessionState* current = session();
        if (!current || !current->error) return;
        auto* dialog = new ErrorDialog(fileProblemInWords(*current->error, false), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    // cancel() has to run before pop(), as it works on this page's members and the page need not
    // outlive the pop.
    connect(end_, &QPushButton::clicked, this, [this] {
        cancel();
        if (services_.navigator) services_.navigator->pop();
    });
    // The sender reports its whole map of sessions, so a call may concern another transfer;
    // refresh() therefore ignores the argument and looks up its own entry.
    if (services_.sender) services_.sender->watch(this, [this](const SendSessions&) { refresh(); });
    if (services_.ownDevice) services_.ownDevice->watch(this, [this](const Device&) { refresh(); });
    refresh();
}

// Null without a sender or when the id is no longer in its map. Callers ask again each time and
// don't keep the pointer, because the entry can go away between two notifications.
const SendSessionState* SendPage::session() const {
    if (!services_.sender) return nullptr;
    const SendSessions& sessions = services_.sender->state();
    const auto it = sessions.find(sessionId_);
    return it == sessions.end() ? nullptr : &it->second;
}

// Which slot to use is told by the address of the reference, so callers must pass the member
// ownTile_ or targetTile_ itself; a local copy of the own tile's pointer would land in the target
// slot. An unchanged device returns early, so a refresh for a mere status change does not rebuild
// the tile and replay its 400 ms slide.
void SendPage::setTile(QWidget*& tile, std::optional<Device>& shown, const std::optional<Device>& device) {
    if (shown == device) return;
    QVBoxLayout* slot = &tile == &ownTile_ ? ownSlot_ : targetSlot_;
    if (tile) tile->deleteLater();
    tile = nullptr;
    shown = device;
    if (!device) return;
    auto* deviceTile = new DeviceListTile(*device, content_);
    // This device slides in from one tile height above its place; the target stands still.
    tile = &tile == &ownTile_ ? static_cast<QWidget*>(new InitialSlideTransition(deviceTile, {0, -1}, {0, 0},
                                                                                std::chrono::milliseconds(400),
                                                                                std::chrono::milliseconds(0), content_))
                              : deviceTile;
    slot->addWidget(tile);
}

// Three cases: with a session everything is shown; without one but with saved devices only the
// tiles stay; with neither the blank page appears. A saved own device wins over the live one, so
// the tile stays as it was at the cancel.
void SendPage::refresh() {
    const SendSessionState* current = session();
    std::optional<Device> own = savedOwnDevice_;
    if (!own && services_.ownDevice) own = services_.ownDevice->state();
    const std::optional<Device> target = current ? std::optional<Device>(current->target) : savedTargetDevice_;

    if (!current && !savedOwnDevice_ && !savedTargetDevice_) {
        pages_->setCurrentWidget(blank_);
        return;
    }
    pages_->setCurrentIndex(0);
    setTile(ownTile_, shownOwn_, own);
    setTile(targetTile_, shownTarget_, target);

    // Set before the null check, so the status area also disappears when the session does;
    // everything below reads current.
    statusArea_->setVisible(current != nullptr);
    if (!current) return;
    const Strings& strings = t();
    QString text;
    QColor color = themeColors(this).onBackground;
    // Statuses not listed leave the text empty, which hides the label below.
    switch (current->status) {
    case SessionStatus::waiting: text = strings.sendPage.waiting(); break;
    case SessionStatus::declined: text = strings.sendPage.rejected(); color = kOrange; break;
    case SessionStatus::recipientBusy: text = strings.sendPage.busy(); color = kOrange; break;
    case SessionStatus::finishedWithErrors: text = strings.general.error(); color = kOrange; break;
    default: break;
    }
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
    // An error status without a stored error shows the word alone, as the info button would have
    // nothing to open.
    errorInfo_->setVisible(current->status == SessionStatus::finishedWithErrors && current->error.has_value());

    // Only the label and icon depend on the status; the click handler is the same for cancel and
    // close.
    const bool waiting = current->status == SessionStatus::waiting;
    end_->setText(waiting ? strings.general.cancel() : strings.general.close());
    end_->setIcon(makeIcon(waiting ? IconKind::close : IconKind::check, themeColors(this).onBackground));
}

// The devices must be saved before cancelSession(): current points to the session's entry, and a
// refresh after its removal would otherwise find nothing and switch to the blank page. A session
// found here also implies a sender, hence no second check on it.
void SendPage::cancel() {
    const SendSessionState* current = session();
    if (!current) return;
    savedOwnDevice_ = services_.ownDevice ? std::optional<Device>(services_.ownDevice->state()) : shownOwn_;
    savedTargetDevice_ = current->target;
    refresh();
    // Runs on after this screen is gone: the peer is told and the session removed.
    services_.sender->cancelSession(sessionId_);
}

// With the session already gone cancel() does nothing, and back still leaves the screen.
void SendPage::handleBack() {
    cancel();
    if (services_.navigator) services_.navigator->pop();
}

}  // namespace qm
