#include "ui/views/setting_tile.h"

#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qm {

SettingTile::SettingTile(std::optional<IconKind> icon, const QColor& iconColor, const QString& title,
                         const QString& subtitle, QWidget* trailing, QWidget* parent)
    : TextRowButton(title, subtitle, parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    if (icon) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(iconPixmap(*icon, iconColor, 24, devicePixelRatioF()));
        iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(iconLabel);
    }
    row->addLayout(textColumn(15, 13, themeColors(this).muted), 1);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
}

void SettingTile::setSubtitle(const QString& subtitle) {
    subtitleLabel()->setText(subtitle);
    setAccessibleDescription(subtitle);
}

void SettingTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeColors colors = themeColors(this);
    if (underMouse() || isDown()) painter.fillRect(rect(), withOpacity(colors.onBackground, 0.05));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void SettingTile::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void SettingTile::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

QLabel* makeChevron(QWidget* parent) {
    auto* chevron = new QLabel(parent);
    const IconKind way = parent->layoutDirection() == Qt::RightToLeft ? IconKind::arrowBack : IconKind::arrowForward;
    chevron->setPixmap(iconPixmap(way, themeColors(parent).muted, 16, parent->devicePixelRatioF()));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    return chevron;
}

}  // namespace qm
