#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace qm {

// The signed-in user's profile as the backend reports it.
struct Account {
    QString nickname;  // "" when the user has none
    QString avatar;    // address of the avatar image, "" when none
    QString mobile;
    qint64 point = 0;

    bool operator==(const Account&) const = default;

    // {"nickname", "avatar", "mobile", "point"}, in this order; all required when read.
    nlohmann::ordered_json toJson() const;
    static Result<Account> fromJson(const nlohmann::ordered_json& json);
};

}  // namespace qm
