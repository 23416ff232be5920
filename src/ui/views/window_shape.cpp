/*
 * Masks a window to a rounded outline computed from its current size.
 */
#include "ui/views/window_shape.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace qm {

void cutWindowCorners(QWidget* window, int radius, RoundedCorners corners) {
    // For top, the lower arcs fall below the window and the intersection drops them.
    const QRectF outline = QRectF(window->rect()).adjusted(0, 0, 0, corners == RoundedCorners::top ? radius : 0);
    QPainterPath shape;
    shape.addRoundedRect(outline, radius, radius);
    window->setMask(QRegion(shape.toFillPolygon().toPolygon()).intersected(window->rect()));
}

}  // namespace qm
