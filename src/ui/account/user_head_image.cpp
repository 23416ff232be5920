/*
 * Paints a round picture that follows the user state, with a progress ring while an avatar loads.
 * Each state change goes through show(), which picks a built-in figure, takes the avatar from the
 * cache or asks the cache to load it. The cache answers through its progress and finished signals,
 * and these count only while their address equals url_, so a late answer for an earlier avatar
 * changes nothing. paintEvent() draws from picture_, image_ and the two byte counts alone.
 */
#include "ui/account/user_head_image.h"

#include "core/i18n/translations.h"
#include "ui/account/avatar_image_cache.h"
#include "ui/views/theme_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace qm {
namespace {

const QString kNotLogin = QStringLiteral(":/assets/img/not-login.png");
const QString kLogined = QStringLiteral(":/assets/img/logined.png");

}  // namespace

UserHeadImage::UserHeadImage(const UserStateNotifier& user, AvatarImageCache& cache, int size, QWidget* parent)
    : QWidget(parent), cache_(&cache) {
    setFixedSize(size, size);
    setAccessibleName(t().general.avatar());
    connect(&cache, &AvatarImageCache::progress, this, [this](const QString& url, qint64 received, qint64 total) {
        if (url != url_) return;
        received_ = received;
        total_ = total;
        update();
    });
    connect(&cache, &AvatarImageCache::finished, this, [this](const QString& url, bool loaded) {
        if (url != url_) return;
        // A load reported as done can still find nothing in the cache; that case ends with the
        // signed-in figure, like a failed load.
        const std::optional<QImage> image = loaded ? cache_->cached(url) : std::nullopt;
        picture_ = image ? Picture::avatar : Picture::logined;
        image_ = image ? *image : QImage(kLogined);
        update();
    });
    user.watch(this, [this](const UserState& state) { show(state); });
    show(user.state());
}

void UserHeadImage::show(const UserState& state) {
    const QString avatar = state.logined && state.account ? state.account->avatar : QString();
    if (avatar.isEmpty()) {
        // With no address kept, signals of a load still running are ignored, and a later sign-in
        // with the same avatar is not taken for one already shown.
        url_.clear();
        picture_ = state.logined ? Picture::logined : Picture::notLogin;
        image_ = QImage(state.logined ? kLogined : kNotLogin);
        return update();
    }
    if (avatar == url_) return;  // shown, or on its way
    url_ = avatar;
    if (const std::optional<QImage> kept = cache_->cached(avatar)) {
        picture_ = Picture::avatar;
        image_ = *kept;
        return update();
    }
    // The loading state is complete before load() is called, so an answer given during that call
    // would not be overwritten. Zero counts make the ring start as the fixed quarter.
    picture_ = Picture::loading;
    received_ = total_ = 0;
    image_ = QImage();
    update();
    cache_->load(avatar);
}

void UserHeadImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (picture_ == Picture::loading) {
        const ThemeColors colors = themeColors(this);
        // Half of the 3 wide pen lies outside the ellipse, so the inset of 4 keeps the whole
        // stroke inside the widget.
        const QRectF ring = area.adjusted(4, 4, -4, -4);
        painter.setPen(QPen(withOpacity(colors.primary, 0.2), 3));
        painter.drawEllipse(ring);
        painter.setPen(QPen(colors.primary, 3, Qt::SolidLine, Qt::RoundCap));
        // The share loaded when the total is known and sane, else a fixed quarter.
        const bool known = total_ > 0 && total_ >= received_;
        // Qt counts arcs in sixteenths of a degree: 250 of 1000 bytes give 5760 * 0.25 = 1440,
        // which is 90 degrees. The arc starts at 90 * 16, the top, and the negative span runs it
        // clockwise.
        const int span = known ? static_cast<int>(360.0 * 16 * static_cast<double>(received_) / static_cast<double>(total_)) : 90 * 16;
        painter.drawArc(ring, 90 * 16, -span);
        return;
    }
    QPainterPath circle;
    circle.addEllipse(area);
    painter.setClipPath(circle);
    // The picture fills the circle, cut to a square from its middle.
    const int side = qMin(image_.width(), image_.height());
    // A 300 x 200 picture gives side 200 and the square at x = 50, y = 0.
    const QRect square((image_.width() - side) / 2, (image_.height() - side) / 2, side, side);
    painter.drawImage(area, image_, square);
}

}  // namespace qm
