/*
 * Checks that two device ids give the same conversation key whichever comes first: the ids are
 * sorted, joined with "|" and hashed with MD5. The id "all" on either side bypasses the hash and
 * is itself the key.
 */
#include "core/lan/conversation_key.h"

#include "core/foundation/digest.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ConversationKey, SymmetricAndAll) {
    const QString a = QStringLiteral("sp_b1"), b = QStringLiteral("sp_a2");
    const QString key = generateConversationKey(a, b);
    EXPECT_EQ(key, generateConversationKey(b, a));
    EXPECT_EQ(key, Md5Utils::generateMd5(QStringLiteral("sp_a2|sp_b1")));
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key, key.toLower());
    EXPECT_EQ(generateConversationKey(a, QStringLiteral("all")), QStringLiteral("all"));
    EXPECT_EQ(generateConversationKey(QStringLiteral("all"), a), QStringLiteral("all"));
    // Equal ids are not collapsed into one: both stay in the hashed text.
    EXPECT_EQ(generateConversationKey(a, a), Md5Utils::generateMd5(a + u'|' + a));
    // Upper-case letters sort before lower-case ones, as plain code units do.
    EXPECT_EQ(generateConversationKey(QStringLiteral("b"), QStringLiteral("B")), Md5Utils::generateMd5(QStringLiteral("B|b")));
}

}  // namespace
}  // namespace qm
