/*
 * Draws the rows and header cards that settings pages are assembled from. The constructor settles
 * once, from the tap handler, whether a row is clickable, and focus, cursor, chevron and hover
 * tint follow from that flag. paintEvent paints border and fill itself, with the icon tile, texts
 * and chevron as child widgets above them. makeHeaderedCard leaves a vertical layout on its card,
 * to which a caller can append rows.
 */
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
    // Six pixels of tint on each side of the icon: a row's 14 px icon gives a 26 px tile, a
    // header's 16 px icon one of 28 px.
    tile->setFixedSize(iconSize + 12, iconSize + 12);
    tile->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;").arg(cssColor(withOpacity(color, 0.1))));
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

}  // namespace

// clickable_ is read from onTap here because the body moves the handler into the connection, after
// which onTap can no longer be tested.
EntryRow::EntryRow(IconKind icon, const QColor& color, const QString& title, const QString& subtitle,
                   std::function<void()> onTap, QWidget* parent)
    : TextRowButton(title, subtitle, parent), clickable_(static_cast<bool>(onTap)) {
    setFocusPolicy(clickable_ ? Qt::StrongFocus : Qt::NoFocus);
    if (clickable_) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(iconTile(icon, color, 14, this), 0, Qt::AlignTop);
    row->addLayout(textColumn(14, 12, withOpacity(themeColors(this).onBackground, 0.6)), 1);
    if (clickable_) row->addWidget(makeChevron(this));
}

void EntryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors colors = themeColors(this);
    painter.setPen(QPen(withOpacity(colors.outline, 0.35), 1));
    painter.setBrush(clickable_ && (underMouse() || isDown()) ? withOpacity(colors.onBackground, 0.05) : colors.surface);
    // The half-pixel inset puts the 1 px pen on pixel centres, so the border stays sharp and
    // inside the widget.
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
    auto* text = makeLeadingLabel(title, card);
    text->setWordWrap(true);
    setTextStyle(text, 16, QFont::DemiBold);
    header->addWidget(text, 1);
    column->addLayout(header);
    return card;
}

}  // namespace qm
