/*
 * Shows a small preview of a file, with an icon for its type while there is no picture.
 * ThumbnailBox holds the image and paints it through paintThumbnail; its subclasses differ in
 * where the image comes from: a path, bytes in memory or a request callback. They start with the
 * icon and turn to the picture when setImage is called, during construction or later.
 * makeCrossFileThumbnail chooses among them.
 */
#include "ui/views/thumbnails.h"

#include "core/i18n/file_type_names.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnail_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace qm {

IconKind fileTypeIcon(FileType type) {
    switch (type) {
        case FileType::image: return IconKind::image;
        case FileType::video: return IconKind::video;
        case FileType::pdf: return IconKind::pdf;
        case FileType::text: return IconKind::text;
        case FileType::apk: return IconKind::apk;
        case FileType::other: return IconKind::file;
        case FileType::direct: return IconKind::message;
    }
    // Reached for a value outside the enumerators; with no default above, the compiler can warn
    // when a new type is not handled.
    return IconKind::file;
}

ThumbnailBox::ThumbnailBox(FileType type, QWidget* parent) : QWidget(parent), type_(type) {
    setFixedSize(kSize, kSize);
    setAccessibleName(fileTypeName(type));
}

void ThumbnailBox::setImage(const QImage& image) {
    image_ = image;
    update();
}

void paintThumbnail(QPainter& p, const QRectF& box, qreal radius, const QImage& image, FileType type, int iconSize,
                    const QColor& fill, const QColor& iconColor, qreal devicePixelRatio) {
    // The painter belongs to the caller, so the hints and the clip set here are undone at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    // Lies under the picture too and shows through its transparent parts.
    p.fillPath(outline, fill);
    if (image.isNull()) {
        const QPixmap glyph = iconPixmap(fileTypeIcon(type), iconColor, iconSize, devicePixelRatio);
        p.drawPixmap(QPointF(box.x() + (box.width() - iconSize) / 2.0, box.y() + (box.height() - iconSize) / 2.0), glyph);
    } else {
        // Cover: scale to fill the box, centre, cut what sticks out.
        p.setClipPath(outline);
        // A 200 x 100 picture in a 50 x 50 box scales to 100 x 50 and starts 25 left of the box,
        // so the clip cuts 25 from each side.
        const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF(box.x() + (box.width() - scaled.width()) / 2,
                                   box.y() + (box.height() - scaled.height()) / 2),
                           scaled),
                    image);
    }
    p.restore();
}

void ThumbnailBox::paintEvent(QPaintEvent*) {
    const ThemeColors colors = themeColors(this);
    QPainter p(this);
    paintThumbnail(p, QRectF(rect()), 10, image_, type_, iconSize_, colors.inputFill, colors.muted, devicePixelRatioF());
}

FilePathThumbnail::FilePathThumbnail(std::optional<QString> path, FileType type, int decodeWidth, QWidget* parent)
    : ThumbnailBox(type, parent) {
    // The box then keeps its icon and the loader is not asked.
    if (!path || type != FileType::image) return;
    // A picture set during construction is there for the first paint, with no flash of the icon.
    if (const std::optional<QImage> known = ThumbnailLoader::instance().cachedFile(*path, decodeWidth)) {
        setImage(*known);
        return;
    }
    // Passing this as the receiver is what allows the raw capture: the loader drops the answer
    // when the widget has gone.
    ThumbnailLoader::instance().loadFile(*path, decodeWidth, this, [this](const QImage& image) { setImage(image); });
}

QImage MemoryThumbnail::framed(const QImage& image, FileType type) {
    // A null image must stay null, or the empty canvas would count as a picture and hide the
    // fallback icon.
    if (type != FileType::apk || image.isNull()) return image;
    constexpr int kMargin = 50;
    // The transparent margin makes the picture look smaller in its box: 100 x 100 becomes 200 x
    // 200 and is drawn at half the scale.
    QImage canvas(image.width() + 2 * kMargin, image.height() + 2 * kMargin, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.drawImage(kMargin, kMargin, image);
    return canvas;
}

MemoryThumbnail::MemoryThumbnail(const QByteArray& bytes, FileType type, QWidget* parent) : ThumbnailBox(type, parent) {
    setIconStyle(30);  // the fallback icon keeps 10 px from the edges
    // The frame is added after loading, so the cache holds the picture without it.
    ThumbnailLoader::instance().loadBytes(bytes, this, [this, type](const QImage& image) { setImage(framed(image, type)); });
}

AssetThumbnail::AssetThumbnail(const Request& request, FileType type, QWidget* parent) : ThumbnailBox(type, parent) {
    if (!request) return;
    // The callback may come after the widget is deleted; the QPointer is null by then.
    request(QSize(32, 32), [self = QPointer<AssetThumbnail>(this)](QImage image) {
        if (self) self->setImage(image);
    });
}

// Bytes at hand win over an asset request, and that over the path. A source with none of them ends
// as a FilePathThumbnail that shows its icon.
QWidget* makeCrossFileThumbnail(const ThumbnailSource& source, QWidget* parent) {
    if (source.thumbnail) return new MemoryThumbnail(*source.thumbnail, source.type, parent);
    if (source.asset) return new AssetThumbnail(source.asset, source.type, parent);
    return new FilePathThumbnail(source.path, source.type, 64, parent);
}

}  // namespace qm
