/*
 * Starts decoding the picture in the constructor and draws it once the callback has stored it.
 * Until then the image is null, so nothing is painted and imageRect() is empty. Clicks and keys
 * only emit closeRequested(), leaving the closing to the host.
 */
#include "ui/preview/image_preview_widget.h"

#include "ui/views/thumbnail_loader.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qm {

ImagePreviewWidget::ImagePreviewWidget(const QString& heroTag, const QString& path, QWidget* parent)
    : QWidget(parent), heroTag_(heroTag), path_(path) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(path.section(u'/', -1));
    setCursor(Qt::PointingHandCursor);
    // Width 0: the picture at its own size.
    ThumbnailLoader::instance().loadFile(path_, 0, this, [this](const QImage& image) {
        image_ = image;
        // Set for whatever image arrives, even a null one, so isLoaded() alone does not mean there
        // is a picture to draw.
        loaded_ = true;
        update();
        emit loaded();
    });
}

QRect ImagePreviewWidget::imageRect() const {
    if (image_.isNull()) return {};
    const QSizeF natural = image_.deviceIndependentSize();
    QSizeF shown = natural;
    // Shrinks but never enlarges: 4000x3000 in an 800x800 widget becomes 800x600 at (0, 100),
    // while 200x100 keeps its size.
    if (natural.width() > width() || natural.height() > height()) shown = natural.scaled(size(), Qt::KeepAspectRatio);
    const QSize whole = shown.toSize();
    return QRect(QPoint((width() - whole.width()) / 2, (height() - whole.height()) / 2), whole);
}

void ImagePreviewWidget::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), image_);
}

void ImagePreviewWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the widget before the release does not close.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit closeRequested();
}

void ImagePreviewWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qm
