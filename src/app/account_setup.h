#pragma once

#include "app/app_container.h"
#include "ui/account/account_screen_services.h"

#include <functional>
#include <memory>

class QWidget;

namespace qm {

class AvatarImageCache;
class ShellNavigator;

// The account screens over the container's account and backend operations, their pages on the
// navigator `navigator` gives (none before the shell exists), their alerts over `window`.
class AccountSetup {
public:
    AccountSetup(AppContainer& container, QWidget& window, std::function<ShellNavigator*()> navigator);
    ~AccountSetup();

    // The screens' services; an error when the account is not available.
    Result<AccountScreenServices> services();
    // How the account and cloud layers speak to the user.
    AccountScreens screens();

    // For the other screens: the user's picture at `size`, following the account (an empty box
    // without an account), and the pages that the mine tab and the about page open.
    QWidget* makeUserHeadImage(int size, QWidget* parent);
    void openUserPage();
    void openUserPrivacy();
    void openUserAgreementPage();

private:
    AvatarImageCache& avatars();
    AccountScreenServices legalPages() const;

    AppContainer& container_;
    QWidget& window_;
    std::function<ShellNavigator*()> navigator_;
    std::unique_ptr<AvatarImageCache> avatars_;
};

}  // namespace qm
