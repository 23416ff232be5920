#pragma once

#include "core/account/account.h"
#include "core/account/token.h"
#include "core/foundation/notifier.h"

#include <QString>

#include <optional>

namespace qm {

// Who is signed in, as the home screens show it.
struct UserState {
    bool logined = false;
    std::optional<Token> token;      // may outlive `logined` while an expired sign-in waits to end
    std::optional<Account> account;  // may be missing while a signed-in start fetches it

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
