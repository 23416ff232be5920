/*
 * Fetches avatar pictures over HTTP and keeps the latest used in memory. A widget calls `cached`
 * first and, when that gives nothing, `load`, whose outcome arrives through the signals. `images_`
 * holds the pictures and `recent_` the same addresses in order of use, so both must change
 * together.
 */
#include "ui/account/avatar_image_cache.h"

#include "core/foundation/logger.h"

namespace qm {
namespace {

const Logger avatarImageCacheLog(QStringLiteral("AvatarImageCache"));

}  // namespace

AvatarImageCache::AvatarImageCache(std::shared_ptr<const HttpClient> client, QObject* parent)
    : QObject(parent), client_(std::move(client)) {}

// A hit moves the address to the end of `recent_`, so reading a picture also protects it from
// being dropped next.
std::optional<QImage> AvatarImageCache::cached(const QString& url) {
    const auto found = images_.constFind(url);
    if (found == images_.constEnd()) return std::nullopt;
    recent_.removeOne(url);
    recent_.append(url);
    return *found;
}

void AvatarImageCache::load(const QString& url) {
    if (images_.contains(url) || loading_.contains(url)) return;
    loading_.insert(url);
    client_->send(
        ClientRequest::get(url), this,
        [this, url](const ClientResult& result) {
            // Cleared before `finished` goes out, so a slot may call `load` again for a failed
            // address.
            loading_.remove(url);
            QImage image;
            if (result.ok()) image.loadFromData(result.response().body);
            if (image.isNull()) {
                avatarImageCacheLog.info(QStringLiteral("avatar not loaded: ") + url,
                         result.ok() ? QStringLiteral("not a picture") : result.failure().message);
                return emit finished(url, false);
            }
            keep(url, image);
            emit finished(url, true);
        },
        [this, url](const HttpProgress& step) { emit progress(url, step.received, step.receiveTotal); });
}

// `load` skips kept addresses, so `url` is not in `recent_` yet. With 16 pictures kept, a 17th
// drops the one unused longest.
void AvatarImageCache::keep(const QString& url, const QImage& image) {
    images_.insert(url, image);
    recent_.append(url);
    while (recent_.size() > kCapacity) images_.remove(recent_.takeFirst());
}

}  // namespace qm
