/*
 * Shows one drive as a card with its name, connection badge and shown folder, and carries out
 * opening, settings and deletion for it. The card keeps the drive info it was made with, while the
 * connection state and the folder are looked up by uuid in two shared notifiers whenever either
 * changes. Opening goes through the shell state and then the folder selection. Deletion asks the
 * user, then the backend, and touches the local state only after a successful answer.
 */
#include "ui/drive/user_pan_list_item.h"

#include "core/drive/pan_select_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/drive/pan_ops.h"
#include "ui/shell/pc_ui_state.h"
#include "ui/views/device_views.h"
#include "ui/views/elided_label.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>

namespace qm {
namespace {

QColor subtitleGrey(const QWidget* widget) { return themeColors(widget).dark ? QColor(0x96, 0x96, 0x96) : QColor(0x78, 0x78, 0x78); }

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a state added
// later. An unchecked drive gets an empty text, which refresh takes as the sign to hide the badge.
PanStateLook panStateLook(PanConnectionState state, const QWidget* widget) {
    const Strings& strings = t();
    switch (state) {
        case PanConnectionState::noPassword: return {strings.general.passwordNotSet(), subtitleGrey(widget)};
        case PanConnectionState::noServerUrl: return {strings.general.serverUrlNotSet(), subtitleGrey(widget)};
        case PanConnectionState::checking: return {strings.general.checkingConnection(), QColor(0x03, 0xA9, 0xF4)};
        case PanConnectionState::failed: return {strings.general.connectionFailed(), QColor(0xF4, 0x43, 0x36)};
        case PanConnectionState::online: return {strings.general.online(), QColor(0x4C, 0xAF, 0x50)};
        case PanConnectionState::notChecked: break;
    }
    return {QString(), themeColors(widget).onBackground};
}

// The type's logo stands in as a cloud until logos are fetched.
UserPanListItem::UserPanListItem(DriveScreenServices services, UserPanInfoRef drive, std::optional<QColor> highlight,
                                 QWidget* parent)
    : ListCard(std::move(highlight), IconKind::cloud, 26, themeColors(parent).primary, 6, parent),
      services_(std::move(services)),
      drive_(std::move(drive)) {
    installActivatableAccessibility();
    setObjectName(QStringLiteral("userPanListItem"));
    badge()->setObjectName(QStringLiteral("panStateBadge"));
    // The drive list feeds the badge and the selections feed the path line. Both run the full
    // refresh, which is also called once below to fill the card.
    services_.drives->watch(this, [this](const PanList&) { refresh(); });
    services_.select->watch(this, [this](const PanSelections&) { refresh(); });
    refresh();
}

QString UserPanListItem::stateText() const { return badge()->text(); }
QString UserPanListItem::pathText() const { return line()->text(); }

void UserPanListItem::refresh() {
    const QString name = drive_->customName.isEmpty() ? drive_->pan.name : drive_->customName;
    title()->setText(name);
    setTextStyle(title(), 14, QFont::DemiBold, look().titleColor(this));
    const UserPanStateRef state = services_.drives->getPanSate(drive_->uuid);
    // A drive that is not in the list is treated as unchecked, so the card stays usable but shows
    // no badge.
    const PanStateLook stateLook = panStateLook(state ? state->state : PanConnectionState::notChecked, this);
    badge()->setText(stateLook.text);
    // Hidden rather than left blank, because the padding and tint set below would still draw a
    // small empty pill.
    badge()->setVisible(!stateLook.text.isEmpty());
    setTextStyle(badge(), 10, QFont::DemiBold, stateLook.color);
    badge()->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 5px; padding: 1px 6px; }")
                               .arg(cssColor(withOpacity(stateLook.color, 0.10))));
    const PanSelectorDataRef shown = services_.select->getPanSelectorData(drive_->uuid);
    line()->setText(shown ? t().general.currentPath(shown->getSelectPath()) : t().general.noPath());
    setTextStyle(line(), 12, QFont::Normal, subtitleGrey(this));
    setAccessibleName(name);
    // Reads the path line back, so it has to come after that text was set.
    setAccessibleDescription(stateLook.text + QStringLiteral(" ") + line()->text());
    showLook();
}

QColor UserPanListItem::backgroundColor() const { return look().background(this); }

void UserPanListItem::contextMenuEvent(QContextMenuEvent* event) {
    cancelPress();
    const std::unique_ptr<QMenu> menu = buildMenu();
    // A menu asked for by keyboard has no pointer position to go by and opens at the card's centre
    // instead.
    menu->exec(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().center()));
}

void UserPanListItem::openMenu() {
    cancelPress();
    const std::unique_ptr<QMenu> menu = buildMenu();
    menu->exec(mapToGlobal(rect().center()));
}

// The drive becomes the shell's current one even without a kept password; only the listing of its
// folder depends on that. The shell state is optional and may be null.
void UserPanListItem::open() {
    if (services_.pcUIState) services_.pcUIState->setCurrentUserPan(drive_);
    if (!services_.drives->getPanPass(drive_->uuid)) return;
    if (const std::optional<WebDavClient> client = services_.drives->getWebDavClient(drive_->uuid)) {
        services_.select->selectCurrent(*client);
    }
}

// The caller's pointer deletes the menu once exec returns, which also takes it off the card's
// children.
std::unique_ptr<QMenu> UserPanListItem::buildMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(t().general.panSettings(), this, &UserPanListItem::handlePanSettings);
    menu->addAction(t().general.deletePan(), this, &UserPanListItem::handleDelete);
    return menu;
}

void UserPanListItem::handlePanSettings() { createOrEditPanDialog(services_, *drive_); }

void UserPanListItem::handleDelete() {
    // The lambda copies the services and the drive instead of capturing the card, which may be
    // gone before the backend answers.
    ConfirmDialog::ask(this, t().general.confirmDeletePan(), QString(), true,
                       [services = services_, drive = drive_] {
                           if (!services.backend.deleteUserPan) return;
                           services.backend.deleteUserPan(drive->id).then(services.drives, [services, drive](const Resp& answer) {
                               // A refused or failed deletion leaves the drive in the list and the
                               // shell as it was.
                               if (!answer.isSuccess()) return;
                               // The shell lets go of its current drive before the list drops this
                               // one.
                               if (services.pcUIState) services.pcUIState->setCurrentUserPan(nullptr);
                               services.drives->deleteUserPan(*drive);
                           });
                       });
}

}  // namespace qm
