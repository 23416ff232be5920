/*
 * Checks the MD5, SHA-256 and HMAC-SHA-256 helpers against the openssl command, so no expected
 * digest has to be written down here. Each text is hashed by the helper and also fed to openssl as
 * UTF-8, and the two hexadecimal strings must match.
 */
#include "core/foundation/digest.h"
#include "support/command.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The hexadecimal digest `openssl dgst` prints for `input` (its "-r" form: "<hex> *stdin").
QString opensslDigest(const QStringList& options, const QByteArray& input) {
    const auto result = test::runCommand(QStringLiteral("openssl"), QStringList{QStringLiteral("dgst"),
                                                                              QStringLiteral("-r")} + options,
                                         input);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QString::fromLatin1(result.out).section(QLatin1Char(' '), 0, 0);
}

TEST(Digest, AgreesWithTheOpensslCommand) {
    // The null text covers empty input, the third one multi-byte characters, and the last one 600
    // bytes, which is longer than one 64-byte block of these hashes.
    const QString texts[] = {
        QString(),
        QStringLiteral("abc"),
        QStringLiteral("中文 ünïcode ✓"),
        QStringLiteral("sp_").repeated(200),
    };
    // Keep the key plain ASCII: openssl gets it as a command argument, converted through QString,
    // and must see the same bytes as hmacSha256.
    const QByteArray hmacKey = "a deployment's shared signing key";
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        const QByteArray utf8 = text.toUtf8();
        const QString md5Hex = Md5Utils::generateMd5(text);
        EXPECT_EQ(md5Hex, opensslDigest({QStringLiteral("-md5")}, utf8));
        EXPECT_EQ(md5Hex.size(), 32);
        EXPECT_EQ(QString::fromLatin1(sha256(utf8).toHex()), opensslDigest({QStringLiteral("-sha256")}, utf8));
        EXPECT_EQ(QString::fromLatin1(hmacSha256(hmacKey, utf8).toHex()),
                  opensslDigest({QStringLiteral("-sha256"), QStringLiteral("-hmac"), QString::fromLatin1(hmacKey)},
                                utf8));
    }
}

}  // namespace
}  // namespace qm
