#pragma once

#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "ui/account/account_screen_services.h"

#include <QString>

class QWidget;

namespace qm {

// Pushes `page` with `title` on the navigator; completes when the page is gone (at once, the page
// dropped, when there is no navigator).
Future<Status> pushAccountPage(const AccountScreenServices& services, QWidget* page, const QString& title,
                               QWidget* barAction = nullptr);
// Closes `page` when it is the top screen; a page under another one stays.
void closeAccountPage(const AccountScreenServices& services, const QWidget* page);
// Back to the first screen of the navigator.
void backToFirstScreen(const AccountScreenServices& services);

// The sign-in screen; completes when it is closed.
Future<Status> openLoginPage(const AccountScreenServices& services);
void openRegisterPage(const AccountScreenServices& services);
void openForgetPasswordPage(const AccountScreenServices& services);
// The profile of the signed-in user.
void openUserInfoPage(const AccountScreenServices& services);
void openChangeNickNamePage(const AccountScreenServices& services, const QString& nickname);

}  // namespace qm
