#pragma once

#include "ui/account/account_form.h"
#include "ui/account/account_screen_services.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace qm {

class Card;

// The signed-in user's profile: id, nickname and avatar to change, sign-out and account deletion.
// It follows the account and shows nothing while signed out.
class UserInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit UserInfoPage(AccountScreenServices services, QWidget* parent = nullptr);

    // Picks a picture, uploads it and makes it the avatar.
    void changeAvatar();
    void signOut();
    void showDeleteUserDialog();

    QWidget* profile() const { return profile_; }
    QLabel* userIdLabel() const { return userId_; }
    QLabel* nicknameLabel() const { return nickname_; }
    Card* nicknameRow() const { return nicknameRow_; }
    Card* avatarRow() const { return avatarRow_; }
    QPushButton* logoutButton() const { return logout_; }
    QPushButton* deleteAccountButton() const { return delete_; }

private:
    void show(bool logined);
    void logAvatarFailure(const QString& message) const;

    AccountScreenServices services_;
    QWidget* profile_;
    QLabel* userId_;
    QLabel* nickname_;
    Card* nicknameRow_;
    Card* avatarRow_;
    QPushButton* logout_;
    QPushButton* delete_;
    BusyVeil busy_;
};

}  // namespace qm
