/*
 * Draws a navigation button with an icon above a label and fades it between its idle and selected
 * looks. setSelected drives an animation whose value, selection_, runs from 0 to 1 and mixes the
 * colours at each paint. The label's font is chosen anew on every paint from the space left under
 * the icon, and text that still does not fit is shortened.
 */
#include "ui/shell/nav_button.h"

#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace qm {
namespace {

constexpr int kNavIconSize = 22;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 64;
constexpr int kLargestLabelPx = 12;
constexpr int kSmallestLabelPx = 9;

// Linear mix of each channel, alpha included: 0 gives `from`, 1 gives `to`. The amount must stay
// within 0 to 1, which the OutCubic curve respects as it does not overshoot.
QColor blend(const QColor& from, const QColor& to, qreal amount) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * amount),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * amount),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * amount));
}

}  // namespace

NavButton::NavButton(IconKind icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
    installActivatableAccessibility();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    animation_.setDuration(200);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        selection_ = value.toReal();
        update();
    });
}

void NavButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // selected_ is already updated here, so accessibleState() reports the new state to anyone who
    // asks on this notice.
    announceSelectedChange(this);
    animation_.stop();
    // Starting from the current value avoids a jump when the selection flips midway: a fade
    // stopped at 0.4 returns from 0.4.
    animation_.setStartValue(selection_);
    animation_.setEndValue(selected ? 1.0 : 0.0);
    // A hidden button has no fade to show, so it takes the end value directly.
    if (isVisible()) animation_.start();
    else selection_ = selected ? 1.0 : 0.0;
    update();
}

QAccessible::State NavButton::accessibleState() const {
    QAccessible::State state;
    state.selectable = true;
    state.selected = selected_;
    return state;
}

void NavButton::keyPressEvent(QKeyEvent* event) {
    if (!handleActivationKey(*this, event)) QAbstractButton::keyPressEvent(event);
}

QSize NavButton::sizeHint() const { return {kButtonWidth, kButtonHeight}; }

QFont NavButton::fittingLabelFont(const QRect& textRect) const {
    // Largest size first; long single words then get a narrower face before they are cut.
    QFont probe = font();
    // The weight is set before measuring, since bold text is wider; a label may therefore get a
    // smaller size while selected.
    probe.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    const auto fits = [&](const QFont& candidate, int flags = Qt::TextWordWrap) {
        // The returned rectangle can exceed textRect, for instance with a word too long to wrap,
        // and that is how a misfit is noticed.
        const QRect needed = QFontMetrics(candidate).boundingRect(textRect, Qt::AlignHCenter | flags, text());
        return needed.width() <= textRect.width() && needed.height() <= textRect.height();
    };
    // A label without blanks (one word, or Chinese, Japanese or Korean text) stays on one line
    // while a slightly smaller size allows it.
    if (!text().contains(u' ')) {
        // Tries 12, 11 and 10 on a single line; 9 is left to the wrapping loop below, which begins
        // again at 12.
        for (int px = kLargestLabelPx; px > kSmallestLabelPx; --px) {
            setDesignSize(probe, px);
            if (fits(probe, Qt::TextSingleLine)) return probe;
        }
    }
    for (int px = kLargestLabelPx; px >= kSmallestLabelPx; --px) {
        setDesignSize(probe, px);
        if (fits(probe)) return probe;
    }
    // Narrower faces are tried at 10 pixels, one above the smallest size.
    setDesignSize(probe, kSmallestLabelPx + 1);
    for (const int stretch : {QFont::SemiCondensed, QFont::Condensed, QFont::ExtraCondensed}) {
        probe.setStretch(stretch);
        if (fits(probe)) return probe;
    }
    // Nothing fitted, so the caller cannot assume that the returned font does; paintEvent measures
    // again for this reason.
    setDesignSize(probe, kSmallestLabelPx);
    return probe;
}

void NavButton::paintEvent(QPaintEvent*) {
    const ThemeColors colors = themeColors(this);
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::Antialiasing);

    // The 2 pixel outline is centred on its path, so an inset of 1 keeps it from being clipped at
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor idleBackground = hovered_ ? withOpacity(colors.onBackground, 0.06) : QColor(Qt::transparent);
    // The hover tint is only the starting colour of the mix, so it fades out as the selection
    // fades in.
    p.setBrush(blend(idleBackground, withOpacity(colors.primary, 0.10), selection_));
    p.setPen(selection_ > 0 ? QPen(withOpacity(colors.primary, selection_), 2) : QPen(Qt::NoPen));
    p.drawRoundedRect(box, 12, 12);
    if (hasFocus()) paintFocusRing(p, box.adjusted(2, 2, -2, -2), 10, this);

    const QColor ink = blend(colors.muted, colors.primary, selection_);
    const QPixmap glyph = iconPixmap(icon_, ink, kNavIconSize, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - kNavIconSize) / 2.0, 9), glyph);

    // The text starts 4 pixels under the icon and ends 3 above the bottom edge. At 76 by 64 that
    // is y = 9 + 22 + 4 = 35, a width of 72 and a height of 64 - 35 - 3 = 26.
    const QRect textRect(2, 9 + kNavIconSize + 4, width() - 4, height() - (9 + kNavIconSize + 4) - 3);
    const QFont label = fittingLabelFont(textRect);
    p.setFont(label);
    p.setPen(ink);
    // A label that does not fit even at the smallest size is cut with an ellipsis.
    const QRect needed = QFontMetrics(label).boundingRect(textRect, Qt::AlignHCenter | Qt::TextWordWrap, text());
    const bool fits = needed.width() <= textRect.width() && needed.height() <= textRect.height();
    // The text is shortened to the width of one line, even where two lines would have had room.
    const QString shown = fits ? text() : QFontMetrics(label).elidedText(text(), Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
}

void NavButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace qm
