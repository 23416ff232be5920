#include "core/lan/conversation_key.h"

#include "core/foundation/digest.h"

namespace qm {

QString generateConversationKey(const QString& first, const QString& second) {
    const QString all = QStringLiteral("all");
    if (first == all || second == all) return all;
    // Sorted, so both devices reach the same key whichever of them asks.
    const QString joined = first < second ? first + u'|' + second : second + u'|' + first;
    return Md5Utils::generateMd5(joined);
}

}  // namespace qm
