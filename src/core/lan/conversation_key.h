#pragma once

#include <QString>

namespace qm {

// The conversation key of two device ids: "all" when either is "all", else the lower-case MD5
// hex of the two ids sorted ascending and joined by "|".
QString generateConversationKey(const QString& first, const QString& second);

}  // namespace qm
