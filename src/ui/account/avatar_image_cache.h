#pragma once

#include "core/net/http_client.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

namespace qm {

// Avatar pictures by address: each fetched once and kept for the process, the most recently used
// few of them. Widgets ask for a picture and follow the signals of its fetch.
class AvatarImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 16;

    explicit AvatarImageCache(std::shared_ptr<const HttpClient> client, QObject* parent = nullptr);

    std::optional<QImage> cached(const QString& url);
    // Starts the fetch of `url` unless it is kept or under way already.
    void load(const QString& url);

signals:
    // Bytes of `url` in so far; `total` is 0 while unknown.
    void progress(const QString& url, qint64 received, qint64 total);
    // The fetch of `url` ended; `loaded` tells whether a picture is now kept.
    void finished(const QString& url, bool loaded);

private:
    void keep(const QString& url, const QImage& image);

    std::shared_ptr<const HttpClient> client_;
    QHash<QString, QImage> images_;
    QStringList recent_;  // most recently used last
    QSet<QString> loading_;
};

}  // namespace qm
