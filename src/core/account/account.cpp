/*
 * Converts an account to JSON and back through one field table.
 */
#include "core/account/account.h"

#include "core/foundation/json_record.h"

namespace qm {
namespace {

// Every key is required, so one added here makes accounts stored without it read as none.
constexpr JsonField<Account> kAccountFields[] = {
    requiredKey<&Account::nickname>("nickname"),
    requiredKey<&Account::avatar>("avatar"),
    requiredKey<&Account::mobile>("mobile"),
    requiredKey<&Account::point>("point"),
};

}  // namespace

nlohmann::ordered_json Account::toJson() const { return writeRecord(*this, kAccountFields); }

Result<Account> Account::fromJson(const nlohmann::ordered_json& json) {
    return readRecord<Account>(json, QStringLiteral("Account"), kAccountFields);
}

}  // namespace qm
