#include "ui/settings/entry_row.h"

#include "ui/views/activatable.h"
#include "ui/views/card.h"
#include "ui/views/setting_tile.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {

namespace {

QLabel* iconTile(IconKind icon, const QColor& color, int iconSize, QWidget* parent) {
    auto* tile = new QLabel(parent);
    tile->setPixmap(iconPixmap(icon, color, iconSize, parent->devicePixelRatioF()));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(iconSize + 12, iconSize + 12);
    tile->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;").arg(cssColor(withOpacity(color, 0.1))));
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

}  // namespace

EntryRow::EntryRow(IconKind icon, const QColor& color, const QString& title, const QString& subtitle,
                   std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), title_(new QLabel(title, this)), subtitle_(new QLabel(subtitle, this)),
      clickable_(static_cast<bool>(onTap)) {
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setFocusPolicy(clickable_ ? Qt::StrongFocus : Qt::NoFocus);
    if (clickable_) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(iconTile(icon, color, 14, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_->setWordWrap(true);
    setTextStyle(title_, 14, QFont::Medium);
    subtitle_->setWordWrap(true);
    subtitle_->setTextFormat(Qt::PlainText);
    setTextStyle(subtitle_, 12, QFont::Normal, withOpacity(themeColors(this).onBackground, 0.6));
    for (QLabel* label : {title_, subtitle_}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    if (clickable_) row->addWidget(makeChevron(this));
}

QSize EntryRow::sizeHint() const { return layout()->sizeHint(); }
QSize EntryRow::minimumSizeHint() const { return layout()->minimumSize(); }
int EntryRow::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void EntryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors colors = themeColors(this);
    painter.setPen(QPen(withOpacity(colors.outline, 0.35), 1));
    painter.setBrush(clickable_ && (underMouse() || isDown()) ? withOpacity(colors.onBackground, 0.05) : colors.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (hasFocus()) paintFocusRing(painter, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 7, this);
}

QWidget* makeHeaderedCard(IconKind icon, const QString& title, QWidget* parent) {
    auto* card = new Card(parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 4);
    header->setSpacing(10);
    header->addWidget(iconTile(icon, themeColors(parent).primary, 16, card));
    auto* text = new QLabel(title, card);
    text->setWordWrap(true);
    setTextStyle(text, 16, QFont::DemiBold);
    header->addWidget(text, 1);
    column->addLayout(header);
    return card;
}

}  // namespace qm
