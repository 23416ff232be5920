/*
 * Reads and writes the signed-in account and its token as JSON text, each under its own key. They
 * lie in different storages and are written separately, so ending a sign-in takes two calls, one
 * for each, as `AccountNotifier::logout` makes them.
 */
#include "core/account/account_store.h"

#include "core/settings/persistence_keys.h"
#include "core/settings/persistence_service.h"
#include "core/settings/stored_record.h"

namespace qm {

std::optional<Account> AccountStore::getAccount() const {
    return decodeStoredRecord<Account>(store_.getSP().getString(keys::account), keys::account);
}

Status AccountStore::setAccount(const std::optional<Account>& account) {
    if (!account) return store_.getSP().remove(keys::account);
    return store_.getSP().setString(keys::account, storedJsonText(account->toJson()));
}

std::optional<Token> AccountStore::getToken() const {
    return decodeStoredRecord<Token>(store_.secret(keys::token), keys::token);
}

Status AccountStore::setToken(const std::optional<Token>& token) {
    if (!token) return store_.removeSecret(keys::token);
    return store_.setSecret(keys::token, storedJsonText(token->toJson()));
}

}  // namespace qm
