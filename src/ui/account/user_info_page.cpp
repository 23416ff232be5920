/*
 * Shows the signed-in user's id, nickname and avatar in card rows, with buttons for signing out
 * and deleting the account. The rows and buttons live in profile_, which show() hides or reveals
 * as a whole when the account reports a change. Taps lead to the nickname page, to changeAvatar(),
 * to signOut() or to the deletion dialog. An avatar change is a chain of two requests, upload and
 * then user update, under one busy veil that is dismissed on each way out.
 */
#include "ui/account/user_info_page.h"

#include "core/account/account_notifier.h"
#include "core/backend/kvo_api.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/logger.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/account/account_navigation.h"
#include "ui/account/delete_user_dialog.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/card.h"
#include "ui/views/icons.h"
#include "ui/views/responsive.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

const Logger userInfoPageLog(QStringLiteral("UserInfoPage"));
constexpr int kAvatarSize = 36;

// A cancelled dialog gives an empty path, which becomes nullopt so that changeAvatar() stops
// without a message. The label serves both as the dialog's title and as the name of the file
// filter.
std::optional<QString> pickWithFileDialog(QWidget* parent) {
    const QString label = t().general.avatarImage();
    const QString path = QFileDialog::getOpenFileName(parent, label, QString(), QStringLiteral("%1 (*.jpg *.png *.jpeg)").arg(label));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// A card row: the title (and a second line below it when given) at the start, `end` at the end.
Card* makeRow(const QString& title, QLabel* secondLine, QWidget* end, std::function<void()> onTap, QWidget* parent) {
    // `secondLine` and `end` may be null and are then left out. Those given are moved under the
    // card, which owns them from then on.
    auto* card = new Card(parent, std::move(onTap));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 10, 12, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(title, card);
    setTextStyle(heading, 15, QFont::DemiBold);
    texts->addWidget(heading);
    if (secondLine) {
        secondLine->setParent(card);
        secondLine->setWordWrap(true);
        setTextStyle(secondLine, 13, QFont::Normal, themeColors(card).muted);
        texts->addWidget(secondLine);
    }
    // The stretch of 1 gives the texts the spare width and so pushes `end` to the far edge.
    row->addLayout(texts, 1);
    if (end) {
        end->setParent(card);
        row->addWidget(end, 0, Qt::AlignVCenter);
    }
    card->setAccessibleName(title);
    return card;
}

QLabel* forwardArrow(QWidget* parent) {
    auto* arrow = new QLabel(parent);
    // In right-to-left layouts forward points left, so the back arrow takes its place.
    const bool leftToRight = parent->layoutDirection() == Qt::LeftToRight;
    arrow->setPixmap(iconPixmap(leftToRight ? IconKind::arrowForward : IconKind::arrowBack, themeColors(parent).muted, 18,
                                parent->devicePixelRatioF()));
    return arrow;
}

}  // namespace

// Each row and button is a child of profile_ and not of the page itself, so that one setVisible()
// call covers them all.
UserInfoPage::UserInfoPage(AccountScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), profile_(new QWidget(this)), userId_(new QLabel(this)),
      nickname_(new QLabel(this)) {
    const Strings& strings = t();
    const ThemeColors colors = themeColors(this);
    setObjectName(QStringLiteral("userInfoPage"));
    setAccessibleName(strings.general.userBasicInfo());
    ResponsiveListView* list = makeFormColumn(this, strings.general.userBasicInfo());
    auto* column = new QVBoxLayout(profile_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    setTextStyle(userId_, 15, QFont::Bold);
    column->addWidget(makeRow(strings.general.userId(), nullptr, userId_, {}, profile_));
    nicknameRow_ = makeRow(strings.general.nickname(), nickname_, forwardArrow(profile_), [this] {
        // Reads the nickname at the tap, not when the row is built, so the change page opens with
        // the current one.
        const UserState state = services_.account->state();
        openChangeNickNamePage(services_, state.account ? state.account->nickname : QString());
    }, profile_);
    column->addWidget(nicknameRow_);
    // The maker is optional: without it the row has no picture, yet a tap still changes the
    // avatar.
    QWidget* avatar = services_.makeAvatar ? services_.makeAvatar(kAvatarSize, profile_) : nullptr;
    avatarRow_ = makeRow(strings.general.avatar(), nullptr, avatar, [this] { changeAvatar(); }, profile_);
    column->addWidget(avatarRow_);
    column->addSpacing(16);

    logout_ = makeWideButton(strings.general.logout(), profile_);
    // The hover colour is the error colour with its brightness divided by 1.1.
    logout_->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 16px; padding: 6px 28px; font-weight: 600;"
                                          " color: white; background: %1; } QPushButton:hover { background: %2; }")
                               .arg(cssColor(colors.error), cssColor(colors.error.darker(110))));
    connect(logout_, &QPushButton::clicked, this, &UserInfoPage::signOut);
    column->addWidget(logout_);
    delete_ = makeTextButton(strings.general.deleteAccount(), profile_);
    delete_->setAccessibleName(delete_->text());
    delete_->setFocusPolicy(Qt::StrongFocus);
    delete_->setMinimumHeight(40);
    connect(delete_, &QPushButton::clicked, this, &UserInfoPage::showDeleteUserDialog);
    column->addWidget(delete_);
    list->addWidget(profile_);

    // Watching covers later changes; the direct call after it sets up the state the page opens in.
    services_.account->watch(this, [this](const UserState& state) { show(state.logined); });
    show(services_.account->isLogined());
}

void UserInfoPage::show(bool logined) {
    profile_->setVisible(logined);
    // The labels keep their old texts while signed out, but they sit inside the hidden profile_
    // and are refreshed here before they count again.
    if (!logined) return;
    const UserState state = services_.account->state();
    // User id 42 reads "@42"; a state without a token reads "@0".
    userId_->setText(u'@' + QString::number(state.token ? state.token->userId : 0));
    const QString nickname = state.account ? state.account->nickname : QString();
    nickname_->setText(nickname);
    // An empty nickname hides the second line, so the row shrinks to its title, and the accessible
    // name then holds the title alone.
    nickname_->setVisible(!nickname.isEmpty());
    nicknameRow_->setAccessibleName(t().general.nickname() + (nickname.isEmpty() ? QString() : u' ' + nickname));
}

void UserInfoPage::changeAvatar() {
    // A picker from the services takes precedence over the file dialog. Both give nullopt when
    // nothing was chosen.
    const std::optional<QString> path = services_.pickAvatarFile ? services_.pickAvatarFile(this) : pickWithFileDialog(this);
    if (!path) return;
    busy_.show(this, t().general.uploadingAvatar());
    services_.api->uploadFile(*path).then(this, [this](const Resp& uploaded) {
        // A failed upload ends the chain here, so the user record is not touched.
        if (!uploaded.isSuccess()) {
            busy_.dismiss();
            logAvatarFailure(uploaded.msg);
            return showToast(this, t().general.avatarUploadFailed() + isolateValue(uploaded.msg));
        }
        // The veil is still up from the upload; this call changes its text for the second request.
        busy_.show(this, t().general.avatarUploadComplete());
        // The data of the upload's answer is JSON text, so it is decoded before it is passed on.
        services_.api->updateUser(std::nullopt, fromJsonText(uploaded.data)).then(this, [this](const Resp& updated) {
            busy_.dismiss();
            if (!updated.isSuccess()) {
                logAvatarFailure(updated.msg);
                return showToast(this, t().general.avatarUpdateFailed() + isolateValue(updated.msg));
            }
            showToast(this, t().general.avatarUpdateSuccessful());
        });
    });
}

// Serves both steps of changeAvatar(), so the message is what tells an upload failure from an
// update failure in the log.
void UserInfoPage::logAvatarFailure(const QString& message) const { userInfoPageLog.info(QStringLiteral("update user headimage fail: ") + message); }

void UserInfoPage::signOut() {
    busy_.show(this, QString());
    // The status is ignored: the page returns to the first screen whatever the logout answered.
    services_.account->logout().then(this, [this](const Status&) {
        busy_.dismiss();
        backToFirstScreen(services_);
    });
}

void UserInfoPage::showDeleteUserDialog() {
    auto* dialog = new DeleteUserDialog(services_, this);
    // open() returns at once, so the dialog has to outlive this method; it deletes itself on
    // closing, or goes with the page as its child.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace qm
