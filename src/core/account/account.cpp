#include "core/account/account.h"

#include "core/foundation/json_fields.h"

namespace qm {

nlohmann::ordered_json Account::toJson() const {
    return {{"nickname", toJsonText(nickname)},
            {"avatar", toJsonText(avatar)},
            {"mobile", toJsonText(mobile)},
            {"point", point}};
}

Result<Account> Account::fromJson(const nlohmann::ordered_json& json) {
    JsonFields f(json, QStringLiteral("Account"));
    Account account{f.requiredText("nickname"), f.requiredText("avatar"), f.requiredText("mobile"),
                    f.requiredInt("point")};
    if (f.failed()) return f.error();
    return account;
}

}  // namespace qm
