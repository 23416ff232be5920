/*
 * Checks EncryptUtils against the Fernet of Python's cryptography library, so that the token
 * format is held to an independent implementation. One test has Python read tokens made here, the
 * next reads tokens that Python dated, and the last damages a token and expects refusals. Both
 * sides derive their key from the same source text, and requests and replies travel as JSON over
 * the script's standard input and output.
 */
#include "core/foundation/encrypt_utils.h"
#include "support/command.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qm {
namespace {

const QString kKeySource = QStringLiteral("drive-password-key-source-4tests");

// Debian's python3-cryptography Fernet with the key derived from `kKeySource`: reads the tokens
// of "read" (standard or URL-safe Base64; null for a refused one) and makes a URL-safe token for
// each [text, time] of "make".
const char* const kPythonFernet = R"(
import base64, json, sys
from cryptography.fernet import Fernet, InvalidToken
request = json.load(sys.stdin)
fernet = Fernet(base64.urlsafe_b64encode(base64.urlsafe_b64encode(request["keySource"].encode())[:32]))
def read(token):
    try:
        return fernet.decrypt(token.replace("+", "-").replace("/", "_").encode()).decode()
    except InvalidToken:
        return None
print(json.dumps({
    "read": [read(token) for token in request.get("read", [])],
    "made": [fernet.encrypt_at_time(text.encode(), at).decode() for text, at in request.get("make", [])],
}))
)";

// Adds the key source to the request, so a caller passes just "read" or "make" and picks "read" or
// "made" from the reply.
QJsonObject runPythonFernet(const QJsonObject& request) {
    QJsonObject withKey = request;
    withKey[QStringLiteral("keySource")] = kKeySource;
    // Debian's interpreter, whose python3-cryptography the install script provides.
    const auto result = test::runCommand(QStringLiteral("/usr/bin/python3"),
                                         {QStringLiteral("-c"), QString::fromLatin1(kPythonFernet)},
                                         QJsonDocument(withKey).toJson());
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. If the
    // script fails, unparsable output gives an empty object, which the callers' size checks catch.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out).object();
}

class EncryptUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = EncryptUtils::create(kKeySource);
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // utils_ without a check.
        ASSERT_TRUE(created.ok()) << created.error().message.toStdString();
        utils_.emplace(std::move(created).value());
    }
    std::optional<EncryptUtils> utils_;
};

TEST_F(EncryptUtilsTest, OurTokensAreReadByPythonCryptography) {
    // Covers an empty text, a single byte, multi-byte characters, and 280 characters that span
    // many 16-byte cipher blocks.
    const QStringList texts = {QString(), QStringLiteral("p"), QStringLiteral("webdav pässwörd 密码 ✓"),
                               QStringLiteral("long-password-").repeated(20)};
    QJsonArray tokens;
    for (const QString& text : texts) {
        const auto token = utils_->encrypt(text);
        ASSERT_TRUE(token.ok());
        // Standard alphabet with padding, as stored and sent.
        EXPECT_FALSE(token.value().contains(QLatin1Char('-')) || token.value().contains(QLatin1Char('_')));
        EXPECT_EQ(token.value().size() % 4, 0);
        const auto again = utils_->encrypt(text);
        EXPECT_NE(again.value(), token.value());  // fresh vector and time each time
        EXPECT_EQ(utils_->decrypt(again.value()).value(), text);
        tokens.append(token.value());
    }
    const QJsonArray read = runPythonFernet({{QStringLiteral("read"), tokens}})[QStringLiteral("read")].toArray();
    ASSERT_EQ(read.size(), texts.size());
    // A refused token comes back as null, which is no string, so toString gives "<refused>".
    // Without that default a refusal would look like the empty first text.
    for (qsizetype i = 0; i < texts.size(); ++i) EXPECT_EQ(read[i].toString(QStringLiteral("<refused>")), texts[i]);
}

TEST_F(EncryptUtilsTest, PythonTokensAreReadUnlessDatedMoreThanAMinuteAhead) {
    // Read once, so all times are relative to the same second. The clock moves on while Python
    // runs, which shortens the times ahead: 120 s leaves about a minute of slack before that token
    // would become readable.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const struct {
        const char* what;
        qint64 time;
        bool readable;
    } cases[] = {
        {"made now", now, true},
        {"ten years old (stored passwords never expire)", now - 3650LL * 24 * 3600, true},
        {"made in 1970", 0, true},
        {"45 s ahead (clock skew)", now + 45, true},
        {"120 s ahead", now + 120, false},
        {"a day ahead", now + 24 * 3600, false},
    };
    QJsonArray make;
    // The description of a case is also the text that is encrypted, so a successful read shows
    // that the token belongs to its case.
    for (const auto& c : cases) make.append(QJsonArray{QString::fromUtf8(c.what), c.time});
    const QJsonArray made = runPythonFernet({{QStringLiteral("make"), make}})[QStringLiteral("made")].toArray();
    ASSERT_EQ(made.size(), std::ssize(cases));
    for (qsizetype i = 0; i < made.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const QString urlSafe = made[i].toString();
        QString standard = urlSafe;
        standard.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
        // Python writes the URL-safe alphabet, while stored tokens use the standard one; decrypt
        // has to give the same outcome for both spellings.
        for (const QString& token : {urlSafe, standard}) {
            const auto text = utils_->decrypt(token);
            EXPECT_EQ(text.ok(), c.readable) << (text.ok() ? "" : text.error().message.toStdString());
            if (text.ok()) {
                EXPECT_EQ(text.value(), QString::fromUtf8(c.what));
            }
        }
    }
}

TEST_F(EncryptUtilsTest, DamagedOrForeignTokensAreRefused) {
    // The raw bytes are one version byte, eight of time (1 to 8), sixteen of vector (9 to 24), the
    // cipher text from 25 on, and a 32-byte signature at the end. "secret" fills one 16-byte
    // block, so the token has 73 bytes. The offsets in the cases below rest on this layout.
    const QByteArray token = QByteArray::fromBase64(utils_->encrypt(QStringLiteral("secret")).value().toLatin1());
    // Flips the lowest bit of one byte and encodes the result again, so the text stays valid
    // Base64 and the refusal must come from the token's content. At offset 8 this shifts the time
    // by a single second, which no limit on the date would catch.
    const auto flipped = [&](qsizetype at) {
        QByteArray copy = token;
        copy[at] = static_cast<char>(copy[at] ^ 0x01);
        return QString::fromLatin1(copy.toBase64());
    };
    // The Python derivation above keeps 32 Base64 characters, which stand for the first 24 bytes
    // of the source, so a source meant to give another key must differ within those.
    const auto otherKey = EncryptUtils::create(QStringLiteral("another-deployment-key-source-32"));
    ASSERT_TRUE(otherKey.ok());
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"version byte", flipped(0)},
        {"time", flipped(8)},
        {"vector", flipped(12)},
        {"cipher text", flipped(30)},
        {"signature", flipped(token.size() - 1)},
        {"cut short", QString::fromLatin1(token.left(token.size() - 16).toBase64())},
        {"only a header", QString::fromLatin1(token.left(25).toBase64())},
        {"empty", QString()},
        {"not Base64", QStringLiteral("gAAAAA!!not*base64")},
        {"another key", otherKey->encrypt(QStringLiteral("secret")).value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(utils_->decrypt(c.text).ok());
    }
}

}  // namespace
}  // namespace qm
