#pragma once

#include <QString>

#include <string_view>

namespace qm {

// `text` with every secret it may hold replaced by "***", so that it can go into a log:
// - the values of the query parameters "sessionId", "token" (they authorise LAN transfers) and
//   "X-Amz-Signature" (it authorises an object-storage address);
// - the text values of the JSON keys "accessToken", "refreshToken", "token" (the messaging user
//   signature), "secretKey", "pwd", "password" and "sign";
// - a bearer token after "Bearer " and the value of a "sign:" header line.
QString maskSecrets(const QString& text);

// Whether the text value of this JSON key is one of the secrets above.
bool isSecretJsonKey(std::string_view key);

}  // namespace qm
