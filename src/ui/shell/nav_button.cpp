#include "ui/shell/nav_button.h"

#include "ui/views/theme_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace qm {
namespace {

constexpr int kIconSize = 22;
constexpr int kButtonHeight = 64;
constexpr int kLargestLabelPx = 12;
constexpr int kSmallestLabelPx = 9;

QColor blend(const QColor& from, const QColor& to, qreal amount) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * amount),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * amount),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * amount));
}

}  // namespace

NavButton::NavButton(IconKind icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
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
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    animation_.stop();
    animation_.setStartValue(selection_);
    animation_.setEndValue(selected ? 1.0 : 0.0);
    if (isVisible()) animation_.start();
    else selection_ = selected ? 1.0 : 0.0;
    update();
}

QSize NavButton::sizeHint() const { return {64, kButtonHeight}; }

int NavButton::fittingFontPixelSize(const QRect& textRect) const {
    QFont probe = font();
    for (int px = kLargestLabelPx; px > kSmallestLabelPx; --px) {
        probe.setPixelSize(px);
        probe.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(probe);
        const QRect needed = metrics.boundingRect(textRect, Qt::AlignHCenter | Qt::TextWordWrap, text());
        if (needed.width() <= textRect.width() && needed.height() <= textRect.height()) return px;
    }
    return kSmallestLabelPx;
}

void NavButton::paintEvent(QPaintEvent*) {
    const ThemeColors colors = themeColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor idleBackground = hovered_ ? withOpacity(colors.onBackground, 0.06) : QColor(Qt::transparent);
    p.setBrush(blend(idleBackground, withOpacity(colors.primary, 0.10), selection_));
    p.setPen(selection_ > 0 ? QPen(withOpacity(colors.primary, selection_), 2) : QPen(Qt::NoPen));
    p.drawRoundedRect(box, 12, 12);
    if (hasFocus()) {
        p.setPen(QPen(withOpacity(colors.primary, 0.6), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
    }

    const QColor ink = blend(colors.muted, colors.primary, selection_);
    const QPixmap glyph = iconPixmap(icon_, ink, kIconSize, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - kIconSize) / 2.0, 9), glyph);

    const QRect textRect(3, 9 + kIconSize + 4, width() - 6, height() - (9 + kIconSize + 4) - 3);
    QFont label = font();
    label.setPixelSize(fittingFontPixelSize(textRect));
    label.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(label);
    p.setPen(ink);
    const QString shown = QFontMetrics(label).boundingRect(textRect, Qt::AlignHCenter | Qt::TextWordWrap, text()).height() > textRect.height()
                              ? QFontMetrics(label).elidedText(text(), Qt::ElideRight, textRect.width())
                              : text();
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
