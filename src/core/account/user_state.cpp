/*
 * Chooses the name to show, testing the sign-in flag first so that an account still held while
 * signed out is not named.
 */
#include "core/account/user_state.h"

#include "core/i18n/translations.h"

namespace qm {

QString UserState::getShowName() const {
    if (!logined) return t().general.notLoggedIn();
    if (!account || account->nickname.isEmpty()) return t().general.nicknameNotSet();
    return account->nickname;
}

}  // namespace qm
