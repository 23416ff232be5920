/*
 * Checks AES encryption against an independent implementation: each text is encrypted here and by
 * the openssl command with the same key and vector, and the two Base64 strings must be equal. A
 * second test feeds unsuitable keys to both this class and the Fernet one, which have to refuse
 * them with the same wording.
 */
#include "core/foundation/aes_utils.h"
#include "core/foundation/encrypt_utils.h"
#include "support/command.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

const QString kKey = QStringLiteral("K7#p2Lx9!qR4vT8zW1mN6bY3cF5hJ0dS");

// What `openssl enc -aes-256-cbc` makes of `plain` with the key's bytes as key and its first 16
// as vector, in one-line Base64.
QString opensslAes(const QString& key, const QByteArray& plain) {
    // The command takes key and vector as hex digits: 32 key bytes become 64 digits, and the first
    // 16 bytes, used as vector, become 32.
    const QByteArray keyBytes = key.toUtf8();
    const auto result = test::runCommand(
        QStringLiteral("openssl"),
        {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
         QString::fromLatin1(keyBytes.toHex()), QStringLiteral("-iv"), QString::fromLatin1(keyBytes.left(16).toHex()),
         QStringLiteral("-base64"), QStringLiteral("-A")},
        plain);
    // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QString::fromLatin1(result.out).trimmed();
}

TEST(AesUtils, EncryptsAsTheOpensslCommandDoes) {
    const auto aes = AesUtils::create(kKey);
    ASSERT_TRUE(aes.ok()) << aes.error().message.toStdString();
    const QString texts[] = {
        QString(),                                     // one block of padding
        QStringLiteral("x"),
        QStringLiteral("fifteen bytes!!"),
        QStringLiteral("sixteen bytes!!!"),            // a whole block of padding follows
        QStringLiteral("{\"mobile\":\"13800000000\",\"password\":\"中文密码\"}"),
        QStringLiteral("0123456789").repeated(40),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        const auto encrypted = aes->encrypt(text);
        ASSERT_TRUE(encrypted.ok());
        EXPECT_EQ(encrypted.value(), opensslAes(kKey, text.toUtf8()));
        EXPECT_EQ(aes->encrypt(text).value(), encrypted.value());  // fixed vector: same text, same output
    }
    EXPECT_EQ(QByteArray::fromBase64(aes->encrypt(QString()).value().toLatin1()).size(), 16);
}

TEST(AesUtils, KeysOtherThan32AsciiCharactersAreRefused) {
    // The length alone is not enough: the last key has 32 characters but 33 bytes in UTF-8. A
    // trailing line end is refused, not trimmed away.
    const struct {
        const char* what;
        QString key;
    } cases[] = {
        {"empty", QString()},
        {"31 characters", kKey.left(31)},
        {"33 characters (a line end read with the value)", kKey + QLatin1Char('\n')},
        {"32 characters, one not ASCII", kKey.left(31) + QStringLiteral("é")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto aes = AesUtils::create(c.key);
        const auto fernet = EncryptUtils::create(c.key);
        ASSERT_FALSE(aes.ok());
        ASSERT_FALSE(fernet.ok());
        EXPECT_TRUE(aes.error().message.contains(QStringLiteral("32 ASCII characters")));
        EXPECT_TRUE(fernet.error().message.contains(QStringLiteral("32 ASCII characters")));
    }
}

}  // namespace
}  // namespace qm
