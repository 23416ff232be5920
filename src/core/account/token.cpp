/*
 * Converts a token to JSON and back through one field table.
 */
#include "core/account/token.h"

#include "core/foundation/json_record.h"

namespace qm {
namespace {

// Stored tokens are read by these keys too, so after a renaming they read as none.
constexpr JsonField<Token> kTokenFields[] = {
    requiredKey<&Token::userId>("userId"),
    requiredKey<&Token::accessToken>("accessToken"),
    requiredKey<&Token::refreshToken>("refreshToken"),
    requiredKey<&Token::expiresTime>("expiresTime"),
};

}  // namespace

nlohmann::ordered_json Token::toJson() const { return writeRecord(*this, kTokenFields); }

Result<Token> Token::fromJson(const nlohmann::ordered_json& json) {
    return readRecord<Token>(json, QStringLiteral("Token"), kTokenFields);
}

}  // namespace qm
