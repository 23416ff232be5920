#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QWidget>

namespace qm::test {

// The colour a window system without compositing shows at `point` of the top-level `window` laid
// over `behind`: outside the window's shape what lies under it; inside, the window's own pixel,
// with whatever it left transparent shown black.
inline QColor shownWithoutCompositing(QWidget& window, QPoint point, const QColor& behind) {
    const QRegion shape = window.mask();
    if (!shape.isEmpty() && !shape.contains(point)) return behind;
    const QImage picture = window.grab().toImage();
    const QColor own = picture.pixelColor(point * picture.devicePixelRatio());
    const qreal cover = own.alphaF();
    return QColor::fromRgbF(own.redF() * cover, own.greenF() * cover, own.blueF() * cover);
}

}  // namespace qm::test
