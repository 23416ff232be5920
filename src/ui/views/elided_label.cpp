#include "ui/views/elided_label.h"

#include "core/i18n/text_direction.h"

#include <QPainter>

namespace qm {

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    mode_ = mode;
    update();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text(), mode_, contentsRect().width()); }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A painter inside a graphics effect (a shadow, a fade) does not take the widget's direction.
    p.setLayoutDirection(layoutDirection());
    p.setPen(palette().color(foregroundRole()));
    // Names and messages keep their own direction: a Latin name stays whole in a mirrored window.
    p.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, isolateValue(shownText()));
}

}  // namespace qm
