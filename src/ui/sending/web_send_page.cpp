/*
 * Runs the web-share screen as a small state machine. A set-up waits, restarts the server with the
 * chosen encryption and hands it the files; leaving waits, restores the server from the settings
 * and then calls back. Each phase change ends in render(), which builds a new body and drops the
 * old one, so nothing that must last may live in the body's widgets. While sharing runs, changes
 * of the server or network state rebuild the body too, and that is how an answered request gets
 * its new look.
 */
#include "ui/sending/web_send_page.h"

#include "core/foundation/logger.h"
#include "core/foundation/platform.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/server_notifier.h"
#include "ui/dialogs/connect_dialogs.h"
#include "ui/theme/snack_bar.h"
#include "ui/views/card.h"
#include "ui/views/compact_controls.h"
#include "ui/views/icons.h"
#include "ui/views/motion.h"
#include "ui/views/responsive.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {
namespace {

const Logger webSendPageLog(QStringLiteral("WebSendPage"));

// The wait returns to the event loop, so the progress body can be painted before restartServer()
// occupies the UI thread.
constexpr int kStartDelayMs = 500;
// Used twice in leave(), before the restore and again before `done`, so leaving takes about 500 ms
// plus the restart itself.
constexpr int kStopDelayMs = 250;
constexpr char kQrAddress[] = "qmQrAddress";  // on each QR button: the address it shows
const QColor kWaiting(0xFF, 0x98, 0x00);  // orange: a request waits, or a warning

// Draws in logical units on a pixmap scaled for the screen: at a ratio of 1.5 the 36 units are 54
// pixels. The ratio has to be set before the painter opens. Arc angles count sixteenths of a
// degree, anticlockwise from three o'clock, so the arc starts at the top and runs three quarters
// round, leaving the upper right open. The inset of 3 holds half the pen's width, 2, and leaves 1
// free at the edge.
QPixmap spinnerPicture(const QColor& color, qreal devicePixelRatio) {
    const int size = 36;
    QPixmap picture(QSize(size, size) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(3, 3, size - 6, size - 6), 90 * 16, 270 * 16);
    return picture;
}

QLabel* textLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

// A session waits as long as it has a response handler, the same test makeSessionCard() uses, so
// the QR dialog's count and the cards agree. Three sessions of which one has a handler give 1; no
// server, or one outside web-share mode, gives 0.
int waitingWebSendRequests(const std::optional<ServerState>& server) {
    if (!server || !server->webSendState) return 0;
    int waiting = 0;
    for (const auto& [id, session] : server->webSendState->sessions) {
        if (session.responseHandler) ++waiting;
    }
    return waiting;
}

QString WebSendPage::title() { return t().webSharePage.title(); }

WebSendPage::WebSendPage(std::vector<CrossFile> files, ServerNotifier& server, const Notifier<NetworkState>& network,
                         const Notifier<SettingsState>& settings, const Notifier<Device>& self, QWidget* parent)
    : QWidget(parent),
      files_(std::move(files)),
      server_(server),
      network_(network),
      settings_(settings),
      self_(self),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // In the other phases the body shows nothing read live from the server or the network, so a
    // change needs no rebuild. setUp() renders when it reaches running and picks up whatever
    // changed in between.
    server_.watch(this, [this](const std::optional<ServerState>&) {
        if (phase_ == Phase::running) render();
    });
    network_.watch(this, [this](const NetworkState&) {
        if (phase_ == Phase::running) render();
    });
    // `phase_` starts as initializing, so the page shows progress from the beginning and body_ is
    // set once the constructor is done.
    render();
    // The server is taken over once the screen stands, with encryption off.
    QTimer::singleShot(0, this, [this] { setUp(false); });
}

// Runs once after construction and again whenever the encryption box is clicked. Stopping is
// final: nothing moves the page out of that phase, so a late set-up cannot take the server back
// after leave() has begun.
void WebSendPage::setUp(bool encrypted) {
    if (phase_ == Phase::stopping) return;
    // Port and alias are read before the wait, so a settings change during it does not reach this
    // run.
    const int port = settings_.state().port;
    const QString alias = self_.state().alias;
    phase_ = Phase::initializing;
    encrypted_ = encrypted;
    errorMessage_.reset();
    render();
    // Numbers the runs so that an overtaken one can tell. If run 1 still waits when a second
    // set-up raises the counter to 2, the first timer finds 1 against 2 and returns, and the
    // server restarts once. With `this` as the context, the timer does not fire at all on a
    // deleted page.
    const int run = ++setUpRun_;
    QTimer::singleShot(kStartDelayMs, this, [this, run, alias, port, encrypted] {
        // Leaving or a newer set-up took over meanwhile.
        if (run != setUpRun_ || phase_ == Phase::stopping) return;
        const Result<std::optional<ServerState>> restarted = server_.restartServer(alias, port, encrypted);
        if (!restarted) {
            webSendPageLog.warning(QStringLiteral("Web share could not start the server: ") + restarted.error().message);
            phase_ = Phase::error;
            errorMessage_ = restarted.error().message;
            render();
            return;
        }
        // The files go to the server that has just started, so this follows the restart. The phase
        // turns to running only afterwards: a notification raised during either call finds the
        // watchers' guard closed, and the body is built once, with everything in place.
        server_.initializeWebSend(files_);
        phase_ = Phase::running;
        render();
    });
}

// Works from any phase. Setting the phase first turns away a set-up that still waits for its
// timer, which would otherwise restart the server in web-share mode after the restore. Both timers
// are bound to the page, so `done` is not called if the page is deleted earlier.
void WebSendPage::leave(std::function<void()> done) {
    phase_ = Phase::stopping;
    render();
    QTimer::singleShot(kStopDelayMs, this, [this, done = std::move(done)] {
        const Result<std::optional<ServerState>> restored = server_.restartServerFromSettings();
        if (!restored) {
            // The screen closes anyway; the user learns that the server is down.
            webSendPageLog.warning(QStringLiteral("Restoring the server after web share failed: ") + restored.error().message);
            // Shown on the window rather than on this page, which `done` is about to let close.
            showSnackBar(window(), restored.error().message);
        }
        // Reached after a failed restore as well, so an error cannot keep the user on this screen.
        QTimer::singleShot(kStopDelayMs, this, done);
    });
}

// There is no default case: a new phase without its own case would leave the former body standing.
void WebSendPage::render() {
    switch (phase_) {
        case Phase::initializing: return showBody(makeProgress(t().webSharePage.loading()));
        case Phase::stopping: return showBody(makeProgress(t().webSharePage.stopping()));
        case Phase::error: return showBody(makeError());
        case Phase::running: return showBody(makeRunning());
    }
}

// Takes over a body already parented to the page. For a moment the old and the new body both exist
// with the same object names, which is why lookups search body_ and not the page.
void WebSendPage::showBody(QWidget* body) {
    if (body_) {
        body_->hide();  // its button may be the one being handled: it goes later
        body_->deleteLater();
    }
    body_ = body;
    layout_->addWidget(body_);
}

// Equal stretches above and below keep the spinner and its text in the middle of the page, as in
// makeError().
QWidget* WebSendPage::makeProgress(const QString& text) {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->addStretch(1);
    auto* spinner = new RotatingWidget(spinnerPicture(themeColors(this).primary, devicePixelRatioF()), true, body);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* label = textLabel(text, QStringLiteral("statusText"), body);
    setTextStyle(label, 15);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return body;
}

QWidget* WebSendPage::makeError() {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 0);
    column->addStretch(1);
    auto* icon = new QLabel(body);
    icon->setPixmap(iconPixmap(IconKind::error, Qt::red, 48, devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* title = textLabel(t().webSharePage.error(), QStringLiteral("errorTitle"), body);
    setTextStyle(title, 16, QFont::DemiBold);
    column->addWidget(title, 0, Qt::AlignHCenter);
    // setUp() stores the message before it renders the error phase; the empty fallback only keeps
    // the label valid without one.
    auto* message = textLabel(errorMessage_.value_or(QString()), QStringLiteral("errorMessage"), body);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    column->addStretch(1);
    return body;
}

QWidget* WebSendPage::makeRunning() {
    const ThemeColors colors = themeColors(this);
    // The state is read only while the body is being built. What the buttons need later is copied
    // into their handlers, since the state may have changed by the time of a click.
    const QStringList& ips = network_.state().localIps;
    const std::optional<ServerState>& server = server_.state();
    // The running server's own port comes first, because the setting may have been changed since
    // the set-up.
    const int port = server ? server->port : settings_.state().port;
    const QString scheme = encrypted_ ? QStringLiteral("https") : QStringLiteral("http");

    auto* list = new ResponsiveListView(550, QMargins(15, 20, 15, 20), QMargins(0, 0, 0, 0), this);
    list->setListName(title());
    auto* content = new QWidget(list);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);
    list->addWidget(content);

    auto* openLink = textLabel(t().webSharePage.openLink(ips.size()), QStringLiteral("openLink"), content);
    setTextStyle(openLink, 15, QFont::DemiBold);
    column->addWidget(openLink);
    auto* addresses = new Card(content);
    auto* addressColumn = new QVBoxLayout(addresses);
    addressColumn->setContentsMargins(16, 8, 8, 8);
    addressColumn->setSpacing(2);
    for (const QString& ip : ips) {
        // The first arg() fills %1 and %2 together, the second the lowest marker left, %3.
        addressColumn->addWidget(makeAddressRow(QStringLiteral("%1://%2:%3").arg(scheme, ip).arg(port), addresses));
    }
    column->addWidget(addresses);

    column->addSpacing(10);
    auto* requests = textLabel(t().webSharePage.requests(), QStringLiteral("requests"), content);
    setTextStyle(requests, 15, QFont::DemiBold);
    column->addWidget(requests);
    // Also guards the loop in the else branch, which reads the server and its web-share state
    // without testing them again.
    const bool anySession = server && server->webSendState && !server->webSendState->sessions.empty();
    if (!anySession) {
        auto* none = textLabel(t().webSharePage.noRequests(), QStringLiteral("noRequests"), content);
        setTextStyle(none, 14, QFont::Normal, colors.muted);
        column->addWidget(none);
    } else {
        for (const auto& [id, session] : server->webSendState->sessions) column->addWidget(makeSessionCard(session, content));
    }

    column->addSpacing(10);
    auto* encryptionRow = new QHBoxLayout;
    encryptionRow->setSpacing(10);
    auto* encryption = textLabel(t().webSharePage.encryption(), QStringLiteral("encryptionLabel"), content);
    setTextStyle(encryption, 14);
    encryptionRow->addWidget(encryption);
    auto* box = new QCheckBox(content);
    box->setObjectName(QStringLiteral("encryptionBox"));
    box->setAccessibleName(t().webSharePage.encryption());
    box->setChecked(encrypted_);
    // clicked() is not emitted by setChecked(), so showing the current choice does not restart the
    // server. The handler replaces the body that holds this very box, which works because
    // showBody() delays the deletion.
    connect(box, &QCheckBox::clicked, this, [this](bool checked) { setUp(checked); });
    encryptionRow->addWidget(box);
    encryptionRow->addStretch(1);
    column->addLayout(encryptionRow);
    if (encrypted_) {
        auto* hint = textLabel(t().webSharePage.encryptionHint(), QStringLiteral("encryptionHint"), content);
        setTextStyle(hint, 13, QFont::Normal, kWaiting);
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    return list;
}

// The label shows the address as isolateValue() returns it, while the clipboard, the QR dialog and
// the button's property get the plain string.
QWidget* WebSendPage::makeAddressRow(const QString& address, QWidget* parent) {
    const QColor iconColor = themeColors(this).onBackground;
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* text = textLabel(isolateValue(address), QStringLiteral("address"), row);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(text, 14);
    line->addWidget(text, 1);
    auto* copy = new CustomIconButton(makeIcon(IconKind::copy, iconColor), t().general.copy(),
                                      [this, address] { copyAddress(address); }, row);
    copy->setObjectName(QStringLiteral("copyAddress"));
    line->addWidget(copy);
    auto* qr = new CustomIconButton(makeIcon(IconKind::qrCode, iconColor), t().dialogs.qr.title(),
                                    [this, address] { showQr(address); }, row);
    qr->setObjectName(QStringLiteral("showQr"));
    // Rows are rebuilt on each change, so a pointer to the button would not last; showQr() finds
    // the button again by this value.
    qr->setProperty(kQrAddress, address);
    line->addWidget(qr);
    return row;
}

// The card is named by its session id, which is how sessionCard() finds it.
QWidget* WebSendPage::makeSessionCard(const WebSendSession& session, QWidget* parent) {
    const ThemeColors colors = themeColors(this);
    const bool waiting = session.responseHandler != nullptr;
    auto* card = new Card(parent);
    card->setObjectName(session.sessionId);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 10, 10, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* info = textLabel(session.deviceInfo, QStringLiteral("sessionInfo"), card);
    // By default QLabel guesses the format and would render markup in this text instead of showing
    // it.
    info->setTextFormat(Qt::PlainText);  // the browser's own words
    setTextStyle(info, 14, QFont::Medium, waiting ? kWaiting : QColor());
    auto* ip = textLabel(isolateValue(session.ip), QStringLiteral("sessionIp"), card);
    setTextStyle(ip, 12, QFont::Normal, Qt::gray);
    texts->addWidget(info);
    texts->addWidget(ip);
    row->addLayout(texts, 1);
    // Copied for the handlers, because `session` belongs to the server's state and may be gone
    // when a button is pressed. The handlers leave the card alone; it changes when the server's
    // watcher renders again.
    const QString id = session.sessionId;
    if (waiting) {
        auto* decline = new CustomIconButton(makeIcon(IconKind::close, colors.onBackground), t().general.decline(),
                                             [this, id] { server_.declineWebSendRequest(id); }, card);
        decline->setObjectName(QStringLiteral("declineRequest"));
        row->addWidget(decline);
        auto* accept = new CustomIconButton(makeIcon(IconKind::checkCircle, colors.primary), t().general.accept(),
                                            [this, id] { server_.acceptWebSendRequest(id); }, card);
        accept->setObjectName(QStringLiteral("acceptRequest"));
        row->addWidget(accept);
    } else {
        auto* accepted = textLabel(t().general.accepted(), QStringLiteral("acceptedLabel"), card);
        setTextStyle(accepted, 13, QFont::Normal, colors.muted);
        row->addWidget(accepted);
    }
    return card;
}

// Finds a card only while sharing runs and the session still exists, otherwise null. The pointer
// is good only until the next render, so look it up afresh each time.
QWidget* WebSendPage::sessionCard(const QString& sessionId) const {
    return body_ ? body_->findChild<QWidget*>(sessionId) : nullptr;
}

// Null in every phase but running, since the other bodies have no box.
QCheckBox* WebSendPage::encryptionBox() const {
    return body_ ? body_->findChild<QCheckBox*>(QStringLiteral("encryptionBox")) : nullptr;
}

QrDialog* WebSendPage::qrDialog() const { return qrDialog_; }

void WebSendPage::copyAddress(const QString& address) {
    QGuiApplication::clipboard()->setText(address);
    // The address is copied in any case; only the message depends on the page being visible and on
    // a desktop platform.
    if (isVisible() && checkPlatformIsDesktop()) showSnackBar(this, t().general.copiedToClipboard());
}

// The dialog is a child of the page, not of the body, so it stays open when the rows behind it are
// rebuilt.
void WebSendPage::showQr(const QString& address) {
    auto* dialog = new QrDialog(address, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPendingRequests(waitingWebSendRequests(server_.state()));
    // The handler uses the dialog itself, so the dialog, not the page, is named as the watcher.
    // The count set just before covers the time until the first change.
    server_.watch(dialog, [dialog](const std::optional<ServerState>& server) {
        dialog->setPendingRequests(waitingWebSendRequests(server));
    });
    // The keyboard goes back to this address's QR button when it closes, however the button was
    // pressed (a click does not focus it) and even when the rows were rebuilt meanwhile; after the
    // window took back the focus it had before, which the closing dialog hands it.
    connect(dialog, &QDialog::finished, this, [this, address] {
        QTimer::singleShot(0, this, [this, address] {
            if (!body_) return;
            // All rows share one object name, so the stored address picks the button. If that
            // address has gone from the network state meanwhile, none matches and the focus stays
            // where it is.
            for (QWidget* opener : body_->findChildren<QWidget*>(QStringLiteral("showQr"))) {
                if (opener->property(kQrAddress).toString() == address && opener->isVisible())
                    return opener->setFocus(Qt::PopupFocusReason);
            }
        });
    });
    qrDialog_ = dialog;
    // open() returns at once, unlike exec(), so the page goes on handling server changes while the
    // dialog is up.
    dialog->open();
}

}  // namespace qm
