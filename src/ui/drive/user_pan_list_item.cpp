#include "ui/drive/user_pan_list_item.h"

#include "core/drive/pan_select_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/drive/pan_ops.h"
#include "ui/shell/pc_ui_state.h"
#include "ui/views/device_views.h"
#include "ui/views/elided_label.h"
#include "ui/views/icons.h"
#include "ui/views/list_tile_look.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qm {
namespace {

QColor subtitleGrey(const QWidget* widget) { return themeColors(widget).dark ? QColor(0x96, 0x96, 0x96) : QColor(0x78, 0x78, 0x78); }

}  // namespace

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

UserPanListItem::UserPanListItem(DriveScreenServices services, UserPanInfoRef drive, std::optional<QColor> highlight,
                                 QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      drive_(std::move(drive)),
      highlight_(std::move(highlight)),
      name_(new ElidedLabel(this)),
      badge_(new QLabel(this)),
      path_(new ElidedLabel(this)),
      shadow_(new QGraphicsDropShadowEffect(this)) {
    setObjectName(QStringLiteral("userPanListItem"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(64);
    shadow_->setColor(withOpacity(Qt::black, 0.05));
    shadow_->setOffset(0, 2);
    shadow_->setBlurRadius(8);
    setGraphicsEffect(shadow_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // The type's logo stands in as a cloud until logos are fetched.
    auto* logo = new QLabel(this);
    logo->setFixedSize(40, 40);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(cssColor(themeColors(this).primary)));
    logo->setPixmap(iconPixmap(IconKind::cloud, Qt::white, 26, devicePixelRatioF()));
    row->addWidget(logo, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(name_, 1);
    badge_->setObjectName(QStringLiteral("panStateBadge"));
    first->addWidget(badge_);
    column->addLayout(first);
    column->addWidget(path_);
    row->addLayout(column, 1);

    services_.drives->watch(this, [this](const PanList&) { refresh(); });
    services_.select->watch(this, [this](const PanSelections&) { refresh(); });
    refresh();
}

QString UserPanListItem::stateText() const { return badge_->text(); }
QString UserPanListItem::pathText() const { return path_->text(); }

void UserPanListItem::refresh() {
    const QString name = drive_->customName.isEmpty() ? drive_->pan.name : drive_->customName;
    name_->setText(name);
    setTextStyle(name_, 14, QFont::DemiBold, look().titleColor(this));
    const UserPanStateRef state = services_.drives->getPanSate(drive_->uuid);
    const PanStateLook stateLook = panStateLook(state ? state->state : PanConnectionState::notChecked, this);
    badge_->setText(stateLook.text);
    badge_->setVisible(!stateLook.text.isEmpty());
    setTextStyle(badge_, 10, QFont::DemiBold, stateLook.color);
    badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 5px; padding: 1px 6px; }")
                              .arg(cssColor(withOpacity(stateLook.color, 0.10))));
    const PanSelectorDataRef shown = services_.select->getPanSelectorData(drive_->uuid);
    path_->setText(shown ? t().general.currentPath(shown->getSelectPath()) : t().general.noPath());
    setTextStyle(path_, 12, QFont::Normal, subtitleGrey(this));
    setAccessibleName(name);
    setAccessibleDescription(stateLook.text + QStringLiteral(" ") + path_->text());
    shadow_->setEnabled(look().raised());
    update();
}

QColor UserPanListItem::backgroundColor() const { return look().background(this); }

void UserPanListItem::paintEvent(QPaintEvent*) { look().paint(this); }

void UserPanListItem::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    refresh();
    QWidget::enterEvent(event);
}

void UserPanListItem::leaveEvent(QEvent* event) {
    hovered_ = false;
    pressed_ = false;
    refresh();
    QWidget::leaveEvent(event);
}

void UserPanListItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void UserPanListItem::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    update();
    if (tapped) open();
    QWidget::mouseReleaseEvent(event);
}

void UserPanListItem::contextMenuEvent(QContextMenuEvent* event) {
    pressed_ = false;
    const std::unique_ptr<QMenu> menu = buildMenu();
    menu->exec(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().center()));
}

void UserPanListItem::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) return open();
    QWidget::keyPressEvent(event);
}

void UserPanListItem::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void UserPanListItem::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void UserPanListItem::open() {
    if (services_.pcUIState) services_.pcUIState->setCurrentUserPan(drive_);
    if (!services_.drives->getPanPass(drive_->uuid)) return;
    if (const std::optional<WebDavClient> client = services_.drives->getWebDavClient(drive_->uuid)) {
        services_.select->selectCurrent(*client);
    }
}

std::unique_ptr<QMenu> UserPanListItem::buildMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(t().general.panSettings(), this, &UserPanListItem::handlePanSettings);
    menu->addAction(t().general.deletePan(), this, &UserPanListItem::handleDelete);
    return menu;
}

void UserPanListItem::handlePanSettings() { createOrEditPanDialog(services_, *drive_); }

void UserPanListItem::handleDelete() {
    ConfirmDialog::ask(this, t().general.confirmDeletePan(), QString(), true,
                       [services = services_, drive = drive_] {
                           if (!services.backend.deleteUserPan) return;
                           services.backend.deleteUserPan(drive->id).then(services.drives, [services, drive](const Resp& answer) {
                               if (!answer.isSuccess()) return;
                               if (services.pcUIState) services.pcUIState->setCurrentUserPan(nullptr);
                               services.drives->deleteUserPan(*drive);
                           });
                       });
}

}  // namespace qm
