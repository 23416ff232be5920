#pragma once

#include "core/account/user_state.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace qm {

class AvatarImageCache;

// The user's picture in a circle, following the account: a figure on grey while signed out, a
// figure on the application's colours without an avatar, else the avatar fetched from its
// address, with a ring of its progress while it loads and the figure when it cannot be loaded.
class UserHeadImage : public QWidget {
    Q_OBJECT
public:
    UserHeadImage(const UserStateNotifier& user, AvatarImageCache& cache, int size, QWidget* parent = nullptr);

    enum class Picture { notLogin, logined, loading, avatar };
    Picture shown() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(const UserState& state);

    QPointer<AvatarImageCache> cache_;
    QString url_;
    QImage image_;
    Picture picture_ = Picture::notLogin;
    qint64 received_ = 0;
    qint64 total_ = 0;
};

}  // namespace qm
