/*
 * Paints the button's text on one line, cut to the current width, while the size hints let a
 * layout squeeze it.
 */
#include "ui/connections/elided_button.h"

#include "core/i18n/text_direction.h"

#include <QPainter>

namespace qm {

ElidedButton::ElidedButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ElidedButton::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

// Zero width lets a layout shrink the button below its text, which shownText() then cuts.
QSize ElidedButton::minimumSizeHint() const { return {0, fontMetrics().height()}; }

QString ElidedButton::shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, width()); }

void ElidedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // AlignLeading follows this direction, so a right-to-left window starts the text at the right.
    painter.setLayoutDirection(layoutDirection());
    painter.setPen(palette().color(QPalette::WindowText));
    // A name keeps its own direction inside a mirrored window.
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading, isolateValue(shownText()));
}

}  // namespace qm
