/*
 * Holds the dialogs for reaching another device: one connects to a typed address, one shows this
 * device's connection code, one shows a given text as a code. In the first, startConnect() checks
 * the fields and hands them to the ConnectOperation, whose answer comes back through
 * finishConnect(); that either keeps the dialog open with a toast or stores the peer and accepts.
 * The second holds references to its notifiers and rebuilds the code from their current states on
 * each change, so they must outlive it.
 */
#include "ui/dialogs/connect_dialogs.h"

#include "core/foundation/validation.h"
#include "core/i18n/failure_in_words.h"
#include "core/i18n/input_problem_text.h"
#include "core/i18n/text_arg.h"
#include "core/i18n/translations.h"
#include "core/lan/multicast_service.h"
#include "core/lan/qr_connect.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/qr_code_view.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/theme_follower.h"
#include "ui/views/toast.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QLabel* makeTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    setTextStyle(title, 20, QFont::DemiBold);
    title->setWordWrap(true);
    return title;
}

// The leading stretch pushes the buttons added later to the end of the row.
QHBoxLayout* buttonRow() {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    return row;
}

// The address field starts with this device's network part, "192.168.1." for 192.168.1.23.
QString networkPrefix(const QString& ip) {
    const qsizetype dot = ip.lastIndexOf(u'.');
    return dot < 0 ? QString() : ip.left(dot + 1);
}

}  // namespace

ConnectOperation connectThrough(MulticastService& service, const Notifier<Device>& self) {
    // Both are captured by reference, so the service and the notifier must outlive the returned
    // operation. The device is passed on as a function, not as a value, so its state is read when
    // that function is called.
    return [&service, &self](bool https, const QString& address, int port, std::function<void(Result<ConnectDto>)> done) {
        service.connect([&self] { return self.state(); }, https, address, port, std::move(done));
    };
}

InputConnectDialog::InputConnectDialog(const Notifier<Device>& self, ConnectOperation connect, QWidget* parent)
    : QDialog(parent),
      self_(self),
      connect_(std::move(connect)),
      ip_(new QLineEdit(this)),
      port_(new QLineEdit(this)),
      encrypted_(new QCheckBox(this)),
      connecting_(new QLabel(t().general.connecting(), this)) {
    const Strings& strings = t();
    setWindowTitle(strings.general.manualConnect());
    setModal(true);
    setMinimumWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(14);
    column->addWidget(makeTitle(strings.general.manualConnect(), this));

    auto* form = new QFormLayout;
    // Addresses and ports read left to right in every language, also in a mirrored window.
    ip_->setLayoutDirection(Qt::LeftToRight);
    port_->setLayoutDirection(Qt::LeftToRight);
    ip_->setPlaceholderText(strings.general.pleaseEnterIpAddress());
    form->addRow(strings.general.ipAddress(), ip_);
    port_->setPlaceholderText(strings.general.pleaseEnterPort());
    port_->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addRow(strings.general.port(), port_);
    form->addRow(strings.general.targetDeviceEncrypted(), encrypted_);
    column->addLayout(form);

    connecting_->setAlignment(Qt::AlignCenter);
    connecting_->hide();
    column->addWidget(connecting_);

    auto* buttons = buttonRow();
    cancel_ = makeTextButton(strings.general.cancelDelete(), this);
    connectButton_ = makeTextButton(strings.general.connect(), this);
    connectButton_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(connectButton_);
    column->addLayout(buttons);

    QObject::connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(connectButton_, &QPushButton::clicked, this, &InputConnectDialog::startConnect);
    // Filled in once and not watched, so a change of this device's address does not overwrite what
    // the user is typing.
    prefill(self_.state());
}

void InputConnectDialog::prefill(const Device& self) {
    ip_->setText(networkPrefix(self.ip));
    port_->setText(QString::number(self.port));
}

void InputConnectDialog::startConnect() {
    const QString address = ip_->text();
    // The first refused field ends the attempt, so one toast is shown at a time and the peer is
    // not contacted.
    if (const ValidateResult ip = checkIP(address); !ip.success) return showToast(this, inputProblemText(ip.problem));
    const ValidateResult port = checkPort(port_->text());
    if (!port.success) return showToast(this, inputProblemText(port.problem));

    connecting_->show();
    // The answer may come after the dialog was closed and deleted; the guard is then null and the
    // answer is dropped.
    QPointer<InputConnectDialog> guard(this);
    // toInt() turns text that is no number into 0, so the port check has to come before it.
    connect_(encrypted_->isChecked(), address, port_->text().trimmed().toInt(),
             [guard](const Result<ConnectDto>& answer) {
                 if (guard) guard->finishConnect(answer);
             });
}

void InputConnectDialog::finishConnect(const Result<ConnectDto>& answer) {
    // Hidden on both outcomes; a new attempt shows it again.
    connecting_->hide();
    if (!answer) return showToast(this, t().dialogs.connect.error(failureInWords(answer.error())));
    // Stored before accept(), so code that runs on the accepted signal can already read
    // connectedDevice().
    connected_ = answer->device;
    // The dialog closes, so the toast belongs to the window that opened it.
    QWidget* anchor = parentWidget() ? parentWidget() : this;
    showToast(anchor, t().dialogs.connect.connected(answer->device.alias));
    accept();
}

DeviceQRDialog::DeviceQRDialog(const Notifier<Device>& self, const Notifier<std::optional<ServerState>>& server,
                               const Notifier<NetworkState>& network, QWidget* parent)
    : QDialog(parent),
      self_(self),
      server_(server),
      network_(network),
      code_(new QrCodeView(withOpacity(Qt::black, 0.7), Qt::white, this)) {
    const Strings& strings = t();
    setWindowTitle(strings.general.deviceQrTitle());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(14);
    column->addWidget(makeTitle(strings.general.deviceQrTitle(), this));

    auto* box = new QWidget(this);
    box->setMinimumWidth(320);
    box->setMaximumWidth(400);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    auto* hint = new QLabel(strings.general.deviceQrQuickConnect(), box);
    hint->setAlignment(Qt::AlignCenter);
    boxColumn->addWidget(hint);
    // Moved from the dialog into the box, whose width limits then hold for the code too.
    code_->setParent(box);
    code_->setMinimumSize(280, 280);
    boxColumn->addWidget(code_);
    column->addWidget(box, 0, Qt::AlignHCenter);

    auto* buttons = buttonRow();
    close_ = makeTextButton(strings.general.close(), this);
    buttons->addWidget(close_);
    column->addLayout(buttons);
    QObject::connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    code_->setAccessibleName(strings.general.deviceQrTitle());

    self_.watch(this, [this](const Device&) { refresh(); });
    server_.watch(this, [this](const std::optional<ServerState>&) { refresh(); });
    network_.watch(this, [this](const NetworkState&) { refresh(); });
    // Builds the first code; the watchers above renew it on later changes.
    refresh();
}

void DeviceQRDialog::refresh() {
    const std::optional<ServerState>& server = server_.state();
    // Without a server state the view is hidden and its text cleared, so no old code is left in
    // it, and *server is read only when there is a value.
    code_->setVisible(server.has_value());
    code_->setText(server ? qrScanText(makeQRScanInfo(self_.state(), *server, network_.state())) : QString());
}

QrDialog::QrDialog(const QString& text, QWidget* parent)
    : QDialog(parent),
      // Dark modules on a light square in either theme: cameras read that reliably.
      code_(new QrCodeView(Qt::black, Qt::white, this)),
      text_(new QLabel(text, this)),
      pending_(new QLabel(this)) {
    const Strings& strings = t();
    setWindowTitle(strings.dialogs.qr.title());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(14);
    column->addWidget(makeTitle(strings.dialogs.qr.title(), this));
    code_->setText(text);
    code_->setMinimumSize(240, 240);
    column->addWidget(code_);
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text_);
    pending_->setAlignment(Qt::AlignCenter);
    // The warning colour is read inside the callback, not captured, so each run takes the colour
    // of the theme that applies then.
    followTheme(pending_, [this] { setTextStyle(pending_, 14, QFont::Normal, themeColors(this).warning); });
    pending_->hide();
    column->addWidget(pending_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = makeFilledButton(strings.general.close(), this);
    buttons->addWidget(close_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    QObject::connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    code_->setAccessibleName(strings.dialogs.qr.title());
    // The dialog takes the keyboard when it opens, so Escape closes it at once.
    close_->setDefault(true);
}

void QrDialog::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the edge lies on top of the background.
    QDialog::paintEvent(event);
    // An edge of its own, so the dialog stands apart from a window of the same colour under it.
    QPainter painter(this);
    painter.setPen(themeColors(this).outline);
    // A one-pixel outline reaches one pixel past the given width and height. For a dialog 300 wide
    // the rectangle is therefore 299 wide, and its right edge falls on column 299, the last
    // visible one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void QrDialog::setPendingRequests(int count) {
    // The text is set even for 0, and before the line is shown, so the line does not appear with
    // an old number.
    pending_->setText(t().webSharePage.pendingRequests(TextArg(count)));
    pending_->setVisible(count > 0);
}

}  // namespace qm
