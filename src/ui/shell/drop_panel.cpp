/*
 * Builds an overlay that veils the widget under it and centres a fixed-width card holding an icon,
 * a title and a hint. The card's colours are read once, in the constructor, while the veil looks
 * up the theme on every paint. The labels get their texts only from retranslate, which the
 * constructor calls last and which can be called again after a change of locale.
 */
#include "ui/shell/drop_panel.h"

#include "core/i18n/translations.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {

DropPanel::DropPanel(QWidget* parent)
    : QWidget(parent), card_(new QWidget(this)), icon_(new QLabel(card_)), title_(new QLabel(card_)), hint_(new QLabel(card_)) {
    setObjectName(QStringLiteral("dropPanel"));
    // The panel and its children take no mouse events, so clicks and moves reach whatever lies
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const ThemeColors colors = themeColors(this);

    card_->setObjectName(QStringLiteral("dropCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card itself, so the dashed border and the rounding are not inherited
    // by the labels inside it.
    card_->setStyleSheet(QStringLiteral("#dropCard { background: %1; border: 2px dashed %2; border-radius: 18px; }")
                             .arg(cssColor(colors.surface), cssColor(withOpacity(colors.primary, 0.55))));
    card_->setFixedWidth(420);
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 6);
    shadow->setColor(withOpacity(Qt::black, 0.12));
    card_->setGraphicsEffect(shadow);

    auto* cardColumn = new QVBoxLayout(card_);
    cardColumn->setContentsMargins(36, 32, 36, 32);
    cardColumn->setSpacing(10);
    icon_->setPixmap(iconPixmap(IconKind::download, colors.primary, 56, devicePixelRatioF()));
    icon_->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(icon_);
    setTextStyle(title_, 18, QFont::DemiBold);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    cardColumn->addWidget(title_);
    setTextStyle(hint_, 14, QFont::Normal, colors.muted);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    cardColumn->addWidget(hint_);

    auto* center = new QVBoxLayout(this);
    center->setContentsMargins(32, 32, 32, 32);
    // Equal stretches above and below the card share the spare height and keep it vertically
    // centred.
    center->addStretch(1);
    center->addWidget(card_, 0, Qt::AlignHCenter);
    center->addStretch(1);
    retranslate();
}

void DropPanel::retranslate() {
    title_->setText(t().sendTab.placeItems());
    hint_->setText(t().homeScreens.dropHint());
}

void DropPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), withOpacity(themeColors(this).background, 0.95));
}

}  // namespace qm
