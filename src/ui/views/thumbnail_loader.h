#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// Decodes thumbnails on worker threads and keeps the results, so that a long list of pictures
// scrolls without decoding on the application thread and without decoding a picture twice.
// Lives on the application thread; answers arrive there.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // A null image means the source could not be decoded.
    using Done = std::function<void(const QImage&)>;

    static ThumbnailLoader& instance();

    // The picture file at `path`, scaled down to `decodeWidth` pixels wide while decoding.
    void loadFile(const QString& path, int decodeWidth, QObject* receiver, Done done);
    // Picture bytes, decoded at their own size.
    void loadBytes(const QByteArray& bytes, QObject* receiver, Done done);

    // A decoded picture already known for this source, without starting any work.
    std::optional<QImage> cachedFile(const QString& path, int decodeWidth) const;

    int decodes() const { return decodes_; }  // pictures decoded since start (for tests and benches)

private:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    void load(const QString& key, std::function<QImage()> decode, QObject* receiver, Done done);
    static QString fileKey(const QString& path, int decodeWidth);

    struct Waiter {
        QPointer<QObject> receiver;
        Done done;
    };
    QCache<QString, QImage> cache_;
    QHash<QString, std::vector<Waiter>> pending_;
    int decodes_ = 0;
};

}  // namespace qm
