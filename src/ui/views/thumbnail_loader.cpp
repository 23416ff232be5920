/*
 * Serves decoded pictures from a cache, from a decode already under way or from a new job on the
 * global thread pool. Requests become string keys, and load looks those up in the cache and among
 * the waiting callers. The worker does nothing but decode; cache_, pending_ and decodes_ are
 * touched on the loader's own thread and carry no lock.
 */
#include "ui/views/thumbnail_loader.h"

#include "core/foundation/thread_bridge.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>

namespace qm {
namespace {

// About 60 MB of small decoded pictures.
constexpr int kCacheCostBytes = 60 * 1024 * 1024;

QImage decodeScaled(QImageReader& reader, int decodeWidth) {
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Set before reading, so the decoder can scale as it goes: 4000 x 3000 at width 64 becomes 64
    // x 48. Smaller pictures, a width of 0 and an unknown size keep the full size; qMax stops a
    // very flat picture from reaching height 0.
    if (decodeWidth > 0 && full.isValid() && full.width() > decodeWidth) {
        reader.setScaledSize(QSize(decodeWidth, qMax(1, full.height() * decodeWidth / full.width())));
    }
    return reader.read();
}

}  // namespace

ThumbnailLoader& ThumbnailLoader::instance() {
    // The application object owns the loader, so it must exist before the first call.
    static ThumbnailLoader* loader = new ThumbnailLoader(QCoreApplication::instance());
    return *loader;
}

ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent), cache_(kCacheCostBytes) {}

// The width is part of the key: one file at 64 and at 128 pixels makes two entries.
QString ThumbnailLoader::fileKey(const QString& path, int decodeWidth) {
    // A changed file is a new picture.
    const QFileInfo info(path);
    return QStringLiteral("file:%1:%2:%3:%4")
        .arg(path)
        .arg(decodeWidth)
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.size());
}

std::optional<QImage> ThumbnailLoader::cachedFile(const QString& path, int decodeWidth) const {
    if (const QImage* image = cache_.object(fileKey(path, decodeWidth))) return *image;
    return std::nullopt;
}

void ThumbnailLoader::loadFile(const QString& path, int decodeWidth, QObject* receiver, Done done) {
    load(fileKey(path, decodeWidth), [path, decodeWidth] {
        QImageReader reader(path);
        return decodeScaled(reader, decodeWidth);
    }, receiver, std::move(done));
}

void ThumbnailLoader::loadBytes(const QByteArray& bytes, QObject* receiver, Done done) {
    // Keyed by content, so equal bytes from different callers share one decode.
    const QString key = QStringLiteral("bytes:") +
                        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    load(key, [bytes] {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        return decodeScaled(reader, 0);
    }, receiver, std::move(done));
}

void ThumbnailLoader::load(const QString& key, std::function<QImage()> decode, QObject* receiver, Done done) {
    if (const QImage* image = cache_.object(key)) {
        // On a hit the callback runs before load returns.
        done(*image);
        return;
    }
    auto& waiters = pending_[key];
    waiters.push_back({receiver, std::move(done)});
    if (waiters.size() > 1) return;  // the same picture is on its way already
    ++decodes_;
    QThreadPool::globalInstance()->start([this, key, decode = std::move(decode)] {
        QImage image = decode();
        postTo(this, [this, key, image = std::move(image)] {
            // The cost is the size in bytes, at least 1 for a null image. A failed decode is
            // cached too, so it is not tried again while its entry lasts.
            cache_.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
            // Taken out before the callbacks run, so one that calls load again cannot disturb this
            // loop.
            const std::vector<Waiter> waiters = pending_.take(key);
            for (const Waiter& waiter : waiters) {
                // Receivers destroyed in the meantime are skipped.
                if (waiter.receiver) waiter.done(image);
            }
        });
    });
}

}  // namespace qm
