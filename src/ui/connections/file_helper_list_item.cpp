#include "ui/connections/file_helper_list_item.h"

#include "core/account/user_state.h"
#include "core/i18n/translations.h"
#include "ui/views/elided_label.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qm {

FileHelperListItem::FileHelperListItem(std::function<void()> onTap, std::optional<QColor> highlight, QString preview,
                                       const UserStateNotifier* user, QWidget* parent)
    : QWidget(parent),
      onTap_(std::move(onTap)),
      preview_(std::move(preview)),
      user_(user),
      title_(new ElidedLabel(this)),
      badge_(new QLabel(this)),
      line_(new ElidedLabel(this)),
      shadow_(new QGraphicsDropShadowEffect(this)) {
    look_.highlight = std::move(highlight);
    setObjectName(QStringLiteral("fileHelperListItem"));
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
    auto* icon = new QLabel(this);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("QLabel { background: #4CAF50; border-radius: 8px; }"));
    icon->setPixmap(iconPixmap(IconKind::folder, Qt::white, 24, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    first->addWidget(title_, 1);
    badge_->setObjectName(QStringLiteral("cloudBadge"));
    first->addWidget(badge_);
    column->addLayout(first);
    column->addWidget(line_);
    row->addLayout(column, 1);

    if (user_) user_->watch(this, [this](const UserState&) { refresh(); });
    refresh();
}

QString FileHelperListItem::recentlyMsgDescription() const {
    const bool signedIn = user_ && user_->state().logined;
    if (preview_.isEmpty() || !signedIn) return t().general.noMessages();
    return preview_;
}

void FileHelperListItem::refresh() {
    const ThemeColors colors = themeColors(this);
    title_->setText(t().general.allDevices());
    setTextStyle(title_, 14, QFont::DemiBold, look_.titleColor(this));
    badge_->setPixmap(iconPixmap(IconKind::cloud, colors.primary, 14, devicePixelRatioF()));
    line_->setText(recentlyMsgDescription());
    setTextStyle(line_, 12, QFont::Normal, colors.muted);
    setAccessibleName(t().general.allDevices());
    setAccessibleDescription(line_->text());
    shadow_->setEnabled(look_.raised());
    update();
}

void FileHelperListItem::paintEvent(QPaintEvent*) { look_.paint(this); }

void FileHelperListItem::enterEvent(QEnterEvent* event) {
    look_.hovered = true;
    refresh();
    QWidget::enterEvent(event);
}

void FileHelperListItem::leaveEvent(QEvent* event) {
    look_.hovered = false;
    look_.pressed = false;
    refresh();
    QWidget::leaveEvent(event);
}

void FileHelperListItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        look_.pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

// Released away from the card the tap is cancelled and the card looks as before.
void FileHelperListItem::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped =
        look_.pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    look_.pressed = false;
    update();
    if (tapped && onTap_) onTap_();
    QWidget::mouseReleaseEvent(event);
}

void FileHelperListItem::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onTap_) return onTap_();
    QWidget::keyPressEvent(event);
}

void FileHelperListItem::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void FileHelperListItem::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void FileHelperListItem::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

}  // namespace qm
