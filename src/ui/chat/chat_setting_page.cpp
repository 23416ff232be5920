/*
 * Builds the settings page of one peer: its details as selectable text, two actions that remove
 * data after a confirmation, and the clipboard switch. The work itself is done by the functions in
 * services_, several of which may be left empty and are tested before use. clipboardSync_ holds
 * the state and the switch merely mirrors it through showFlag. Answers can arrive after the page
 * has closed, so the callbacks hold a QPointer and check it before touching the page.
 */
#include "ui/chat/chat_setting_page.h"

#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "ui/chat/settings_section.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/icons.h"
#include "ui/views/material_colors.h"
#include "ui/views/setting_tile.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace qm {
namespace {

QString deviceTypeText(DeviceType type) {
    const auto& types = t().deviceTypes;
    switch (type) {
    case DeviceType::mobile: return types.mobile();
    case DeviceType::desktop: return types.desktop();
    case DeviceType::web: return types.web();
    case DeviceType::headless: return types.headless();
    case DeviceType::unknown: return types.unknown();
    case DeviceType::server: return types.server();
    }
    // Reached by a value outside the enumerators. With no default label in the switch, compilers
    // can warn when a new enumerator has no case.
    return types.unknown();
}

const Logger chatSettingPageLog(QStringLiteral("ChatSettingPage"));


}  // namespace

ChatSettingPage::ChatSettingPage(Device peer, ChatSettingServices services, QWidget* parent)
    : QWidget(parent), peer_(std::move(peer)), services_(std::move(services)) {
    const Strings& strings = t();
    const ThemeColors colors = themeColors(this);
    setAccessibleName(strings.general.chatInfo());

    QVBoxLayout* column = settingsPageColumn(this, strings.settingsScreens.chat.lead());
    // The column sits on an inner widget, which has to be the parent of the rows added to it.
    QWidget* body = column->parentWidget();

    column->addWidget(settingsSectionTitle(IconKind::info, strings.general.basicInfo(), body));
    // The id and the model are optional and get no row when absent. infoLines returns this same
    // list, in the order shown.
    if (peer_.did) lines_.append({strings.general.deviceId(), *peer_.did});
    lines_.append({strings.general.alias(), peer_.alias});
    lines_.append({QStringLiteral("IP"), peer_.ip});
    lines_.append({strings.general.allIps(), peer_.showAllIPs()});
    lines_.append({strings.general.port(), QString::number(peer_.port)});
    lines_.append({strings.general.deviceType(), deviceTypeText(peer_.deviceType)});
    if (peer_.deviceModel) lines_.append({strings.general.deviceModel(), *peer_.deviceModel});
    for (const auto& [label, value] : lines_) {
        auto* line = new QWidget(body);
        auto* lineColumn = new QVBoxLayout(line);
        lineColumn->setContentsMargins(16, 6, 16, 6);
        lineColumn->setSpacing(2);
        auto* labelText = makeLeadingLabel(label, line);
        setTextStyle(labelText, 13, QFont::Normal, colors.muted);
        auto* valueText = makeLeadingLabel(value, line);
        // A QLabel otherwise guesses the format and would render an alias containing tags as rich
        // text.
        valueText->setTextFormat(Qt::PlainText);
        valueText->setWordWrap(true);
        valueText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Makes the value a stop for the Tab key, so it can be selected and read out without a
        // mouse; the label serves as its spoken name.
        valueText->setFocusPolicy(Qt::StrongFocus);
        valueText->setAccessibleName(label);
        valueText->setAccessibleDescription(value);
        setTextStyle(valueText, 15);
        lineColumn->addWidget(labelText);
        lineColumn->addWidget(valueText);
        column->addWidget(line);
    }

    column->addWidget(settingsSectionTitle(IconKind::settings, strings.general.settings(), body));
    clear_ = new SettingTile(IconKind::trash, kOrange, strings.general.clearRecord(),
                             strings.settingsScreens.chat.clearHint(), nullptr, body);
    deleteChat_ = new SettingTile(IconKind::close, colors.error, strings.general.deleteChat(),
                                  strings.settingsScreens.chat.deleteHint(), nullptr, body);
    clipboard_ = new ToggleSwitch;
    clipboard_->setAccessibleName(strings.general.clipboardSync());
    auto* clipboardTile = new SettingTile(IconKind::copy, colors.primary, strings.general.clipboardSync(),
                                          strings.settingsScreens.chat.clipboardHint(), clipboard_, body);
    // The row toggles through its switch, which is the one focus stop of the row.
    clipboardTile->setFocusPolicy(Qt::NoFocus);
    column->addWidget(clear_);
    column->addWidget(deleteChat_);
    column->addWidget(clipboardTile);
    column->addStretch(1);

    connect(clear_, &QAbstractButton::clicked, this, &ChatSettingPage::handleClear);
    connect(deleteChat_, &QAbstractButton::clicked, this, &ChatSettingPage::handleDeleteChat);
    // The switch shows the flag only; a change is stored first and then shown.
    connect(clipboard_, &QAbstractButton::clicked, this, [this] {
        // A checkable button has already flipped itself when clicked arrives. With the flag off,
        // the click shows on; this puts it back to off, and the next line asks for on.
        showFlag();
        handleClipboardSync(!clipboardSync_);
    });
    // A click elsewhere on the row has not moved the switch, so there is nothing to put back.
    connect(clipboardTile, &QAbstractButton::clicked, this, [this] { handleClipboardSync(!clipboardSync_); });
    if (services_.watchDeviceSettings) {
        services_.watchDeviceSettings(this, [this] {
            // Before the first show there is nothing to refresh, as showEvent reads the flag then.
            if (loaded_) loadClipboardFlag();
        });
    }
    showFlag();
}

QList<std::pair<QString, QString>> ChatSettingPage::infoLines() const { return lines_; }

void ChatSettingPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page can be shown many times; the flag is read on the first, and later changes come
    // through watchDeviceSettings.
    if (loaded_) return;
    loaded_ = true;
    loadClipboardFlag();
}

void ChatSettingPage::loadClipboardFlag() {
    // The setting is stored by device id, so without one, or without the service, the switch keeps
    // its present state.
    if (!peer_.did || !services_.isDeviceDidClipboardEnabled) return;
    const QPointer<ChatSettingPage> guard(this);
    services_.isDeviceDidClipboardEnabled(*peer_.did, [guard](bool enabled) {
        if (!guard) return;
        guard->clipboardSync_ = enabled;
        guard->showFlag();
    });
}

void ChatSettingPage::showFlag() {
    // setChecked emits toggled when the state changes; blocked, showing the flag cannot pass for a
    // change made by the user.
    const QSignalBlocker quiet(clipboard_);
    clipboard_->setChecked(clipboardSync_);
}

void ChatSettingPage::handleClear() {
    const std::optional<DeleteResult> result =
        services_.confirmDelete(this, t().general.confirmDeleteChat(), true);
    // No result means the question was dismissed, and nothing is removed.
    if (!result) return;
    const QPointer<ChatSettingPage> guard(this);
    // Clearing finishes later. A failure is logged even if the page is gone by then, while the
    // toast needs the page. The page stays open after a failure and closes after success.
    services_.removeByChatDevice(peer_, result->deleteFiles).then(this, [guard](const Status& removed) {
        if (!removed.ok()) {
            chatSettingPageLog.warning(QStringLiteral("cannot clear the conversation"), removed.error().message);
            if (guard && guard->services_.toast) guard->services_.toast(guard, removed.error().message, kToastDuration);
            return;
        }
        if (guard && guard->services_.closePage) guard->services_.closePage();
    });
}

void ChatSettingPage::handleDeleteChat() {
    // The service's question takes precedence; askDeleteChat is the fallback.
    const bool confirmed = services_.confirmDeleteChat ? services_.confirmDeleteChat(this) : askDeleteChat(this);
    if (!confirmed) return;
    // Unlike clearing, this returns its status at once, so the page needs no guard. On failure the
    // page stays open with the reason shown; on success popToRoot leaves it.
    if (const Status removed = services_.removeDevice(peer_); !removed.ok()) {
        chatSettingPageLog.warning(QStringLiteral("cannot forget ") + peer_.alias, removed.error().message);
        if (services_.toast) services_.toast(this, removed.error().message, kToastDuration);
        return;
    }
    if (services_.popToRoot) services_.popToRoot();
}

// Takes one of three ways: without a device id the switch just moves, with requestClipboardSync
// the peer's answer decides, and otherwise the setting is stored here. The state changes in apply
// or showPeersAnswer, not before the answer is in.
void ChatSettingPage::handleClipboardSync(bool allowed) {
    // Captures the page itself and not a guard, so a caller that runs later must check its
    // QPointer first.
    const auto apply = [this, allowed] {
        clipboardSync_ = allowed;
        showFlag();
    };
    // Nothing is stored for a device without an id; the switch moves all the same.
    if (!peer_.did) {
        apply();
        return;
    }
    const QPointer<ChatSettingPage> guard(this);
    if (services_.requestClipboardSync) {
        // Both sides must allow it: the peer's user is asked, as the device's menu does.
        services_.requestClipboardSync(peer_, allowed, [guard, allowed](bool agreed) {
            // The requested state travels along with the answer, because clipboardSync_ still
            // holds the old one.
            if (guard) guard->showPeersAnswer(allowed, agreed);
        });
        return;
    }
    services_.enableDeviceSyncClipboard(*peer_.did, allowed).then(this, [guard, apply](const Status& stored) {
        if (!guard) return;
        if (!stored.ok()) chatSettingPageLog.warning(QStringLiteral("cannot store the clipboard setting"), stored.error().message);
        apply();
    });
}

void ChatSettingPage::showPeersAnswer(bool asked, bool agreed) {
    // On needs both the request and the consent. A request for off gives off whatever the answer,
    // and a refused request for on gives off too.
    clipboardSync_ = asked && agreed;
    showFlag();
    // Switching off is shown by the switch alone, without a message.
    if (!asked || !services_.toast) return;
    const Strings& strings = t();
    // A refusal is news the user has to take in, as in the device list.
    if (!agreed) return services_.toast(this, strings.general.clipboardSyncRejected(), kLongToastDuration);
    // Agreed, but nothing moves while this device's own switch is off.
    const bool switchedOn = !services_.autoSyncClipboard || services_.autoSyncClipboard();
    // Where autoSyncClipboard is not set, this device's own switch counts as on and the success
    // text is shown.
    services_.toast(this, switchedOn ? strings.general.clipboardSyncEnabledSuccess() : strings.general.pleaseEnableClipboardSync(),
                    kToastDuration);
}

// Blocks until the user decides: exec runs its own event loop. The dialog lives on the stack, and
// the labels and buttons parented to it are destroyed with it on return.
bool askDeleteChat(QWidget* parent) {
    const Strings& strings = t();
    QDialog dialog(parent);
    dialog.setWindowTitle(strings.general.confirmDeleteChat());
    dialog.setAccessibleName(strings.general.confirmDeleteChat());
    dialog.setMinimumWidth(320);
    auto* column = new QVBoxLayout(&dialog);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(14);
    auto* title = makeLeadingLabel(strings.general.confirmDeleteChat(), &dialog);
    title->setWordWrap(true);
    setTextStyle(title, 20, QFont::DemiBold);
    auto* note = makeLeadingLabel(strings.general.deleteChatNote(), &dialog);
    note->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = makeTextButton(strings.general.cancel(), &dialog);
    QPushButton* confirm = makeTextButton(strings.general.confirm(), &dialog);
    for (QPushButton* button : {cancel, confirm}) {
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    // Enter confirms, unless another button takes it.
    confirm->setDefault(true);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Escape or closing the window rejects the dialog, so both count as a no, like the cancel
    // button.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace qm
