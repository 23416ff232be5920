#include "ui/views/setting_tile.h"

#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {

SettingTile::SettingTile(std::optional<IconKind> icon, const QColor& iconColor, const QString& title,
                         const QString& subtitle, QWidget* trailing, QWidget* parent)
    : QAbstractButton(parent), title_(new QLabel(title, this)), subtitle_(new QLabel(subtitle, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A button keeps the height of one line by default; a title that wraps in a narrow window
    // needs the tile to grow with it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    if (icon) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(iconPixmap(*icon, iconColor, 24, devicePixelRatioF()));
        iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(iconLabel);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_->setWordWrap(true);
    setTextStyle(title_, 15, QFont::Medium);
    subtitle_->setWordWrap(true);
    subtitle_->setTextFormat(Qt::PlainText);
    setTextStyle(subtitle_, 13, QFont::Normal, themeColors(this).muted);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    for (QLabel* label : {title_, subtitle_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    alignTexts();
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
}

void SettingTile::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    setAccessibleDescription(subtitle);
}

QSize SettingTile::sizeHint() const { return layout()->sizeHint(); }
QSize SettingTile::minimumSizeHint() const { return layout()->minimumSize(); }
int SettingTile::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// A label aligns a text by the text's own direction: a Chinese or English title in a right-to-left
// window would keep to the left edge, away from its icon. The row's direction decides instead.
void SettingTile::alignTexts() {
    const Qt::Alignment leading = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    for (QLabel* label : {title_, subtitle_}) label->setAlignment(Qt::AlignAbsolute | leading | Qt::AlignVCenter);
}

void SettingTile::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) alignTexts();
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
