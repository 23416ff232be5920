#include "ui/views/view_pictures.h"

#include "ui/views/thumbnail_loader.h"

#include <QWidget>

namespace qm {

ViewPictures::ViewPictures(QWidget* view, int decodeWidth) : QObject(view), view_(view), decodeWidth_(decodeWidth) {}

QImage ViewPictures::pictureOf(const QString& path) {
    ThumbnailLoader& loader = ThumbnailLoader::instance();
    if (const std::optional<QImage> known = loader.cachedFile(path, decodeWidth_)) return *known;
    if (!requested_.contains(path)) {
        requested_.insert(path);
        // Once decoded the picture is in the loader's cache; a picture it later drops is asked again.
        loader.loadFile(path, decodeWidth_, this, [this, path](const QImage&) {
            requested_.remove(path);
            view_->update();
        });
    }
    return {};
}

}  // namespace qm
