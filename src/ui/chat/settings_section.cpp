#include "ui/chat/settings_section.h"

#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {

SettingTile::SettingTile(IconKind icon, const QColor& iconColor, const QString& title, const QString& subtitle,
                         QWidget* trailing, QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(iconPixmap(icon, iconColor, 24, devicePixelRatioF()));
    row->addWidget(iconLabel);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    setTextStyle(titleLabel, 15, QFont::Medium);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setWordWrap(true);
    setTextStyle(subtitle_, 13, QFont::Normal, themeColors(this).muted);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    for (QLabel* label : {iconLabel, titleLabel, subtitle_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
}

QString SettingTile::subtitle() const { return subtitle_->text(); }

void SettingTile::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    setAccessibleDescription(subtitle);
}

QSize SettingTile::sizeHint() const { return layout()->sizeHint(); }
QSize SettingTile::minimumSizeHint() const { return layout()->minimumSize(); }
int SettingTile::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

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

QWidget* settingsSectionTitle(IconKind icon, const QString& title, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 6);
    row->setSpacing(8);
    const ThemeColors colors = themeColors(parent);
    auto* iconLabel = new QLabel(header);
    iconLabel->setPixmap(iconPixmap(icon, colors.primary, 20, parent->devicePixelRatioF()));
    auto* text = new QLabel(title, header);
    setTextStyle(text, 16, QFont::DemiBold, colors.primary);
    row->addWidget(iconLabel);
    row->addWidget(text, 1);
    return header;
}

}  // namespace qm
