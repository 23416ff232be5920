#pragma once

#include "core/account/account.h"
#include "core/account/token.h"
#include "core/foundation/notifier.h"

#include <QString>

namespace qm {

// Who is signed in, as the home screens show it.
struct UserState {
    bool logined = false;
    Token token;
    Account account;

    bool operator==(const UserState&) const = default;

    // "Not logged in" when signed out, "Nickname not set" for an empty nickname, else the nickname.
    QString getShowName() const;
};

// The signed-in state the screens watch; the account layer keeps it.
class UserStateNotifier : public Notifier<UserState> {
public:
    using Notifier<UserState>::Notifier;

    bool isLogined() const { return state().logined; }
    // Rebuilds the state from the stored sign-in.
    virtual void refreshState() = 0;
};

}  // namespace qm
