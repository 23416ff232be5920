#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace qm {

// The backend's answer to a sign-in.
struct Token {
    qint64 userId = 0;
    QString accessToken;   // sent as the bearer token
    QString refreshToken;
    qint64 expiresTime = 0;  // milliseconds since the epoch

    bool operator==(const Token&) const = default;

    // {"userId", "accessToken", "refreshToken", "expiresTime"}, in this order; all required when read.
    nlohmann::ordered_json toJson() const;
    static Result<Token> fromJson(const nlohmann::ordered_json& json);
};

}  // namespace qm
