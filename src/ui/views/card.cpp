#include "ui/views/card.h"

#include "ui/views/theme_colors.h"

#include <QMouseEvent>
#include <QPainter>

namespace qm {

Card::Card(QWidget* parent, std::function<void()> onTap) : QFrame(parent), onTap_(std::move(onTap)) {
    if (onTap_) setCursor(Qt::PointingHandCursor);
}

void Card::paintEvent(QPaintEvent* /*event*/) {
    const ThemeColors colors = themeColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(colors.outline, 0.35), 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void Card::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
}

}  // namespace qm
