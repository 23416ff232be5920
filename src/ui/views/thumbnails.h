#pragma once

#include "core/foundation/file_type.h"
#include "ui/views/icons.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// The icon that stands for a kind of file where no picture is shown.
IconKind fileTypeIcon(FileType type);

// Paints a thumbnail into `box`: the picture scaled to cover it and clipped to the rounded corners,
// or, for a null picture, the type's icon at `iconSize` on the fill.
void paintThumbnail(class QPainter& p, const QRectF& box, qreal radius, const QImage& image, FileType type,
                    int iconSize, const QColor& fill, const QColor& iconColor, qreal devicePixelRatio);

// The common 50 x 50 box: a picture scaled to cover it and clipped, or else an icon; rounded
// corners on the input-field fill colour.
class ThumbnailBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 50;

    ThumbnailBox(FileType type, QWidget* parent = nullptr);

    // The picture to show; a null image shows the icon.
    void setImage(const QImage& image);
    // The size of the icon shown without a picture.
    void setIconStyle(int iconSize) { iconSize_ = iconSize; update(); }

    bool showsImage() const { return !image_.isNull(); }
    FileType fileType() const { return type_; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FileType type_;
    QImage image_;
    int iconSize_ = 32;
};

// The picture file at `path` when the type is image (decoded at `decodeWidth` on a worker),
// otherwise, and when decoding fails, the type's icon.
class FilePathThumbnail : public ThumbnailBox {
    Q_OBJECT
public:
    FilePathThumbnail(std::optional<QString> path, FileType type, int decodeWidth = 64, QWidget* parent = nullptr);
};

// Picture bytes; an app's icon (type apk) gets a wide margin so that it is drawn small. Bytes that
// do not decode show the type's icon.
class MemoryThumbnail : public ThumbnailBox {
    Q_OBJECT
public:
    MemoryThumbnail(const QByteArray& bytes, FileType type, QWidget* parent = nullptr);

    // The picture as shown: for an apk, surrounded by 50 pixels on every side.
    static QImage framed(const QImage& image, FileType type);
};

// A photo-library item's system thumbnail, asked for at 32 x 32; it answers through the callback.
class AssetThumbnail : public ThumbnailBox {
    Q_OBJECT
public:
    using Request = std::function<void(QSize size, std::function<void(QImage)> answer)>;

    AssetThumbnail(const Request& request, FileType type, QWidget* parent = nullptr);
};

// What a file picked for sending offers for its thumbnail.
struct ThumbnailSource {
    std::optional<QByteArray> thumbnail;  // bytes of a picture, e.g. an app's icon
    AssetThumbnail::Request asset;        // set for photo-library items
    std::optional<QString> path;
    FileType type = FileType::other;
};

// Chooses, in order: the bytes, the photo-library item, the file path (decoded at 64).
QWidget* makeCrossFileThumbnail(const ThumbnailSource& source, QWidget* parent = nullptr);

}  // namespace qm
