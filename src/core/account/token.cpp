#include "core/account/token.h"

#include "core/foundation/json_fields.h"

namespace qm {

nlohmann::ordered_json Token::toJson() const {
    return {{"userId", userId},
            {"accessToken", toJsonText(accessToken)},
            {"refreshToken", toJsonText(refreshToken)},
            {"expiresTime", expiresTime}};
}

Result<Token> Token::fromJson(const nlohmann::ordered_json& json) {
    JsonFields f(json, QStringLiteral("Token"));
    Token token{f.requiredInt("userId"), f.requiredText("accessToken"), f.requiredText("refreshToken"),
                f.requiredInt("expiresTime")};
    if (f.failed()) return f.error();
    return token;
}

}  // namespace qm
