/*
 * Opens and closes the account pages on the shell's navigator, which is fetched anew through the
 * services on each call. The open functions build a page and pass it to pushAccountPage, which
 * owns the case that there is no navigator. A page counts as closed once it is destroyed, and that
 * completes the Future.
 */
#include "ui/account/account_navigation.h"

#include "core/i18n/translations.h"
#include "ui/account/change_nick_name_page.h"
#include "ui/account/forget_password_page.h"
#include "ui/account/login_page.h"
#include "ui/account/register_page.h"
#include "ui/account/user_info_page.h"
#include "ui/shell/shell_navigator.h"

namespace qm {

Future<Status> pushAccountPage(const AccountScreenServices& services, QWidget* page, const QString& title,
                               QWidget* barAction) {
    // Both the callback and the navigator it returns may be missing.
    ShellNavigator* navigator = services.navigator ? services.navigator() : nullptr;
    if (!navigator) {
        // The page was built before this check and nobody else owns it, so it is deleted here. The
        // caller gets a Future that is already complete and does not wait for a page that never
        // opened.
        delete page;
        delete barAction;
        return ready(Status());
    }
    auto [closed, promise] = Future<Status>::make();
    // Connected before the push, so the signal cannot be missed.
    QObject::connect(page, &QObject::destroyed, [promise] { promise.set(Status()); });
    navigator->push(page, title, barAction);
    return closed;
}

void closeAccountPage(const AccountScreenServices& services, const QWidget* page) {
    ShellNavigator* navigator = services.navigator ? services.navigator() : nullptr;
    // Pops only if `page` lies inside the screen on top. A late call from a page that is covered
    // by another one therefore does not close the wrong screen.
    if (navigator && navigator->canPop() && navigator->currentWidget()->isAncestorOf(page)) navigator->pop();
}

void backToFirstScreen(const AccountScreenServices& services) {
    if (ShellNavigator* navigator = services.navigator ? services.navigator() : nullptr) navigator->popToRoot();
}

// Unlike the other open functions, this one returns the Future, so a caller can continue once the
// sign-in page is gone. It completes the same way whether or not the user signed in.
Future<Status> openLoginPage(const AccountScreenServices& services) {
    return pushAccountPage(services, new LoginPage(services), t().general.login());
}

void openRegisterPage(const AccountScreenServices& services) {
    (void)pushAccountPage(services, new RegisterPage(services), t().general.register_());
}

void openForgetPasswordPage(const AccountScreenServices& services) {
    (void)pushAccountPage(services, new ForgetPasswordPage(services), t().general.forgetPassword());
}

void openUserInfoPage(const AccountScreenServices& services) {
    (void)pushAccountPage(services, new UserInfoPage(services), t().general.userBasicInfo());
}

void openChangeNickNamePage(const AccountScreenServices& services, const QString& nickname) {
    (void)pushAccountPage(services, new ChangeNickNamePage(services, nickname), t().general.modifyUserNickname());
}

}  // namespace qm
