#pragma once

#include "core/account/account.h"
#include "core/account/token.h"
#include "core/foundation/result.h"

#include <optional>

namespace qm {

class PersistenceService;

// The signed-in account and its token, kept in the settings store so that a sign-in survives a
// restart: the account as the JSON text of `Account::toJson` in the preference file, the token as
// that of `Token::toJson` in the secret storage. A stored value that does not decode reads as none.
class AccountStore {
public:
    explicit AccountStore(PersistenceService& store) : store_(store) {}

    std::optional<Account> getAccount() const;
    Status setAccount(const std::optional<Account>& account);  // none removes the key
    // Empty until the secrets have arrived (`PersistenceService::whenSecretsLoaded`).
    std::optional<Token> getToken() const;
    Status setToken(const std::optional<Token>& token);  // none removes the key

private:
    PersistenceService& store_;
};

}  // namespace qm
