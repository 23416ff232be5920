#pragma once

#include "app/app_container.h"
#include "ui/account/account_screen_services.h"

#include <functional>

class QWidget;

namespace qm {

class ShellNavigator;

// The account screens over the container's account and backend operations, their pages on the
// navigator `navigator` gives (none before the shell exists), their toasts over `window`.
class AccountSetup {
public:
    static constexpr auto kPrivacyPolicyUrl = "https://quillmoss.app/privacy";

    AccountSetup(AppContainer& container, QWidget& window, std::function<ShellNavigator*()> navigator);

    // The screens' services; an error when the account is not available.
    Result<AccountScreenServices> services();
    // How the account and cloud layers speak to the user.
    AccountScreens screens();

private:
    AppContainer& container_;
    QWidget& window_;
    std::function<ShellNavigator*()> navigator_;
};

}  // namespace qm
