#include "ui/connections/elided_button.h"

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

QSize ElidedButton::minimumSizeHint() const { return {0, fontMetrics().height()}; }

QString ElidedButton::shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, width()); }

void ElidedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading, shownText());
}

}  // namespace qm
