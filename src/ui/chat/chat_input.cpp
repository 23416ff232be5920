/*
 * Lays out the message entry of a chat: a transfer mode row when the cloud is enabled, attachment
 * buttons, a strip of pending files and the text field with its send button. The send button and
 * the plain Enter key meet in send(), which hands text, files and mode to onSend_ and blocks
 * further sends until that calls back. The chosen mode is not kept here but in the services' mode
 * store, from which showModes() checks the right button. Texts are set in retranslate(), so a
 * language change can repeat that step alone.
 */
#include "ui/chat/chat_input.h"

#include "core/cloud/chat_state.h"
#include "core/i18n/translations.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "ui/chat/pending_files_strip.h"
#include "ui/views/device_views.h"
#include "ui/views/icons.h"
#include "ui/views/theme_colors.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

constexpr int kMarkSize = 16;

QColor attachmentColor(FilePickerOption option) {
    switch (option) {
        case FilePickerOption::file: return QColor(0x21, 0x96, 0xF3);          // blue
        case FilePickerOption::folder: return QColor(0xFF, 0x98, 0x00);        // orange
        case FilePickerOption::media: return QColor(0x9C, 0x27, 0xB0);         // purple
        case FilePickerOption::mediaOfVideo: return QColor(0xF4, 0x43, 0x36);  // red
        case FilePickerOption::text: return QColor(0x4C, 0xAF, 0x50);          // green
        case FilePickerOption::app: return QColor(0x3F, 0x51, 0xB5);           // indigo
        case FilePickerOption::clipboard: return QColor(0x00, 0x96, 0x88);     // teal
    }
    // A value outside the cases gives an invalid colour, while attachmentIcon() falls back to the
    // file icon.
    return {};
}

IconKind attachmentIcon(FilePickerOption option) {
    switch (option) {
        case FilePickerOption::file: return IconKind::file;
        case FilePickerOption::folder: return IconKind::folder;
        case FilePickerOption::media: return IconKind::image;
        case FilePickerOption::mediaOfVideo: return IconKind::video;
        case FilePickerOption::text: return IconKind::text;
        case FilePickerOption::app: return IconKind::apk;
        case FilePickerOption::clipboard: return IconKind::copy;
    }
    return IconKind::file;
}

QString modeLabel(TransferMode mode) {
    switch (mode) {
        case TransferMode::autoMode: return t().general.transferModeAuto();
        case TransferMode::local: return t().general.transferModeLocal();
        case TransferMode::remote: return t().general.transferModeRemote();
    }
    return {};
}

QString modeTooltip(TransferMode mode) {
    switch (mode) {
        case TransferMode::autoMode: return t().general.transferModeAutoTooltip();
        case TransferMode::local: return t().general.transferModeLocalTooltip();
        case TransferMode::remote: return t().general.transferModeRemoteTooltip();
    }
    return {};
}

// Qt has two codes for this: Key_Return for the main key and Key_Enter for the one on the keypad.
bool isEnter(const QKeyEvent& key) { return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter; }

}  // namespace

// Optional services shape the widget: without a pending notifier there is no strip, and without a
// mode store no change signal to follow. The rows have to be built before retranslate() and
// showModes(), which go through the buttons the rows have stored.
ChatInput::ChatInput(Device targetDevice, Device currentDevice, ChatSendOperation onSend, bool cloudEnabled,
                     bool isAllDevices, std::optional<QString> chatSearchKey, ChatInputServices services,
                     QWidget* parent)
    : QWidget(parent),
      target_(std::move(targetDevice)),
      current_(std::move(currentDevice)),
      onSend_(std::move(onSend)),
      cloudEnabled_(cloudEnabled),
      isAllDevices_(isAllDevices),
      chatSearchKey_(std::move(chatSearchKey)),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("chatInput"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 8);
    column->setSpacing(4);
    if (cloudEnabled_) column->addWidget(makeTransferRow());
    column->addWidget(makeAttachmentRow());
    if (services_.pending) {
        strip_ = new PendingFilesStrip(*services_.pending,
                                       {services_.openWebShare, services_.openSelectedFiles}, this);
        column->addWidget(strip_);
    }
    auto* entry = new QHBoxLayout();
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("chatField"));
    field_->setFrameShape(QFrame::NoFrame);
    // Tab moves the focus on instead of typing a tab character, so the keyboard can leave the
    // field.
    field_->setTabChangesFocus(true);
    // Lets eventFilter() see key presses before the field handles them.
    field_->installEventFilter(this);
    connect(field_, &QPlainTextEdit::textChanged, this, &ChatInput::fitFieldHeight);
    entry->addWidget(field_, 1);
    send_ = new QPushButton(this);
    send_->setObjectName(QStringLiteral("chatSend"));
    send_->setDefault(false);
    connect(send_, &QPushButton::clicked, this, &ChatInput::send);
    entry->addWidget(send_, 0, Qt::AlignBottom);
    column->addLayout(entry);
    if (services_.modes) connect(services_.modes, &NotifierSignals::changed, this, &ChatInput::showModes);
    retranslate();
    fitFieldHeight();
    showModes();
}

// Without the cloud the local mode alone is left, and a chat with all devices is remote only.
// makeTransferRow() runs with the cloud enabled, so its row has either one button or three.
std::vector<TransferMode> ChatInput::modesOffered(bool cloudEnabled, bool isAllDevices) {
    if (!cloudEnabled) return {TransferMode::local};
    if (isAllDevices) return {TransferMode::remote};
    return {TransferMode::autoMode, TransferMode::local, TransferMode::remote};
}

TransferMode ChatInput::currentMode() const {
    // Without a store the mode is automatic. A chat without a search key is looked up under an
    // empty one.
    if (!services_.modes) return TransferMode::autoMode;
    return services_.modes->getTargetChatState(chatSearchKey_.value_or(QString())).tMode;
}

QWidget* ChatInput::makeTransferRow() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("transferRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a source of online fingerprints the target counts as offline on the local network.
    const bool online = services_.onlineFingerprints && services_.onlineFingerprints().contains(target_.fingerprint);
    const DeviceConnectionState lan = online ? DeviceConnectionState::lanOnline : DeviceConnectionState::lanOffline;
    lanMark_ = new QLabel(row);
    lanMark_->setPixmap(iconPixmap(connectionStateIcon(lan), connectionStateColor(lan), kMarkSize, devicePixelRatioF()));
    lanMark_->setAccessibleName(connectionStateText(lan));
    cloudMark_ = new QLabel(row);
    cloudMark_->setPixmap(iconPixmap(IconKind::cloud, QColor(0x21, 0x96, 0xF3), kMarkSize, devicePixelRatioF()));
    layout->addWidget(lanMark_);
    layout->addWidget(cloudMark_);
    layout->addStretch(1);
    // A button group is exclusive by default, so checking one mode releases the one before. The
    // row owns the group.
    auto* group = new QButtonGroup(row);
    for (const TransferMode mode : modesOffered(cloudEnabled_, isAllDevices_)) {
        auto* button = new QToolButton(row);
        button->setObjectName(QStringLiteral("mode-") + transferModeName(mode));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::StrongFocus);
        group->addButton(button);
        // The click has already checked the button; showModes() then sets the marks from the
        // stored mode. Without a store that is the automatic mode, so the check moves back to its
        // button.
        connect(button, &QToolButton::clicked, this, [this, mode] {
            if (services_.modes) services_.modes->setTargetChatState(chatSearchKey_, ChatState{mode});
            showModes();
        });
        layout->addWidget(button);
        // Keeps the pair for showModes(), retranslate() and modeButton(). The button has no text
        // yet; retranslate() gives it one.
        modeButtons_.emplace_back(mode, button);
    }
    return row;
}

QWidget* ChatInput::makeAttachmentRow() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("attachmentRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const FilePickerOption option : getOptionsForPlatform(true, false, services_.platform)) {
        auto* button = new QToolButton(row);
        button->setObjectName(QStringLiteral("attach-%1").arg(static_cast<int>(option)));
        button->setIcon(makeIcon(attachmentIcon(option), attachmentColor(option)));
        button->setIconSize(QSize(22, 22));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QToolButton::clicked, this, [this, option] { pick(option); });
        layout->addWidget(button);
        // The button has just an icon; its tooltip and accessible name come from retranslate(),
        // which finds it through this list.
        attachments_.emplace_back(option, button);
    }
    layout->addStretch(1);
    return row;
}

// Returns null for an option the platform does not offer, so callers have to check.
QToolButton* ChatInput::attachmentButton(FilePickerOption option) const {
    for (const auto& [o, button] : attachments_) {
        if (o == option) return button;
    }
    return nullptr;
}

// Null when the mode has no button, as for each mode when the cloud is disabled and the row was
// not built.
QToolButton* ChatInput::modeButton(TransferMode mode) const {
    for (const auto& [m, button] : modeButtons_) {
        if (m == mode) return button;
    }
    return nullptr;
}

void ChatInput::pick(FilePickerOption option) {
    // A picked file needs a list to go into, so without one the click does nothing.
    if (!services_.pendingList) return;
    PickerServices services{*services_.pendingList, services_.dialogs, services_.directMessages};
    KvoDeviceFilePicker(option, target_).select(this, services, current_);
}

void ChatInput::showModes() {
    const TransferMode current = currentMode();
    // Qt ignores unchecking the checked button of an exclusive group; it is checking the current
    // mode's button that releases the old one.
    for (const auto& [mode, button] : modeButtons_) button->setChecked(mode == current);
}

void ChatInput::send() {
    // Holds from one send until its callback, so a second Enter or click cannot send the same text
    // twice.
    if (sending_) return;
    const QString text = field_->toPlainText();
    // Files a send did not deliver wait for the user's choice to send them again.
    const std::vector<CrossFile> files = services_.pending ? services_.pending->readyToSend() : std::vector<CrossFile>();
    // Trimming serves this test alone: a text of blanks with no files is not sent, but a text that
    // is sent keeps its outer blanks.
    if (text.trimmed().isEmpty() && files.empty()) return;
    // Set before the call, so that a callback run inside onSend_ can release it again. An onSend_
    // that does not call back leaves the input blocked.
    sending_ = true;
    // The answer can come after the chat was closed, hence the guarded pointer. `clearText` lets
    // the sender decide whether the text stays, for instance for another try.
    onSend_(text, files, currentMode(), [self = QPointer<ChatInput>(this)](bool clearText) {
        if (!self) return;
        self->sending_ = false;
        if (clearText) self->field_->clear();
    });
}

bool ChatInput::eventFilter(QObject* watched, QEvent* event) {
    // On other platforms Enter passes through, and the field puts in a line break itself.
    if (watched == field_ && event->type() == QEvent::KeyPress && checkPlatformIsDesktop(services_.platform)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(*key)) {
            constexpr Qt::KeyboardModifiers kHeld = Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier |
                                                    Qt::ShiftModifier;
            // The keypad's Enter carries KeypadModifier, which is not in this set, so without a
            // held key it sends as well.
            if (key->modifiers() & kHeld) {
                // A new line at the end of the text, wherever the caret is.
                QTextCursor end = field_->textCursor();
                end.movePosition(QTextCursor::End);
                end.insertText(QStringLiteral("\n"));
                // Moves the visible caret behind the new line; until here `end` is a copy, and
                // moving it leaves the field's own caret where it was.
                field_->setTextCursor(end);
            } else {
                send();
            }
            // Consumes the key in both cases, else the field would add a line break of its own.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatInput::changeEvent(QEvent* event) {
    // Qt sends this event when a translator is installed or removed; the widgets stay and just
    // their texts are set again.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void ChatInput::retranslate() {
    const bool desktop = checkPlatformIsDesktop(services_.platform);
    const QString hint = desktop ? t().general.inputPlaceholderDesktop() : t().general.inputPlaceholderMobile();
    field_->setPlaceholderText(hint);
    // The hint doubles as the accessible name, since the field has no label beside it.
    field_->setAccessibleName(hint);
    send_->setText(t().general.send());
    for (const auto& [option, button] : attachments_) {
        button->setToolTip(label(option));
        button->setAccessibleName(label(option));
    }
    for (const auto& [mode, button] : modeButtons_) {
        button->setText(modeLabel(mode));
        button->setToolTip(modeTooltip(mode));
        button->setAccessibleName(modeLabel(mode));
        button->setAccessibleDescription(modeTooltip(mode));
    }
    // The cloud mark exists only when the transfer row was built.
    if (cloudMark_) cloudMark_->setAccessibleName(t().general.transferModeRemote());
}

// Grows with the text: 1 to 6 lines on mobile systems, 4 to 8 on desktop systems.
void ChatInput::fitFieldHeight() {
    const bool desktop = checkPlatformIsDesktop(services_.platform);
    const int minLines = desktop ? 4 : 1;
    const int maxLines = desktop ? 8 : 6;
    // On desktop a single line still gets the height of 4, and 12 lines get that of 8, beyond
    // which the field scrolls. On mobile 3 lines get 3.
    const int lines = std::clamp(field_->document()->lineCount(), minLines, maxLines);
    const int lineHeight = field_->fontMetrics().lineSpacing();
    const QMargins margins = field_->contentsMargins();
    // The document margin counts twice, for top and bottom; without it and the contents margins
    // the last line would be cut off. The fixed height is set again on each text change.
    field_->setFixedHeight(lines * lineHeight + static_cast<int>(2 * field_->document()->documentMargin()) +
                           margins.top() + margins.bottom());
}

}  // namespace qm
