/*
 * Derives one conversation key from two ids, in whichever order they come.
 */
#include "core/cloud/cloud_message_store.h"

#include <QCryptographicHash>

namespace qm {

QString generateConversationKey(const QString& first, const QString& second) {
    const QString all = QStringLiteral("all");
    if (first == all || second == all) return all;
    // Sorted first, so (b, a) and (a, b) both hash `a|b`.
    const QString joined = first < second ? first + u'|' + second : second + u'|' + first;
    return QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Md5).toHex());
}

}  // namespace qm
