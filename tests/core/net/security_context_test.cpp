#include "core/net/security_context.h"
#include "support/command.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Runs the Debian openssl command with `input` on its standard input.
QString runOpenssl(const QStringList& arguments, const QString& input) {
    return QString::fromUtf8(test::runCommand(QStringLiteral("openssl"), arguments, input.toUtf8()).out);
}

class SecurityContext : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto generated = generateSecurityContext();
        ASSERT_TRUE(generated.ok()) << generated.error().message.toStdString();
        identity = new StoredSecurityContext(generated.value());
    }
    static void TearDownTestSuite() { delete identity; }
    static inline StoredSecurityContext* identity = nullptr;
};

TEST_F(SecurityContext, FingerprintMatchesWhatOpensslPrints) {
    QString printed = runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                  QStringLiteral("-sha256")},
                                 identity->certificate);
    printed = printed.section(QLatin1Char('='), 1).trimmed().remove(QLatin1Char(':'));
    EXPECT_EQ(identity->certificateHash, printed);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{64}$")).match(identity->certificateHash).hasMatch());

    QString withLf = identity->certificate;
    withLf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(calculateHashOfCertificate(withLf), identity->certificateHash);
}

TEST_F(SecurityContext, CertificateCarriesTheFixedValues) {
    const QString text = runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-text")},
                                    identity->certificate);
    EXPECT_TRUE(text.contains(QStringLiteral("Version: 3 (0x2)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Serial Number: 1 (0x1)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Signature Algorithm: sha256WithRSAEncryption")));
    EXPECT_TRUE(text.contains(QStringLiteral("Public-Key: (2048 bit)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Exponent: 65537 (0x10001)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Subject: CN = Parcelnet User, O = , OU = , L = , ST = , C = ")));
    EXPECT_FALSE(text.contains(QStringLiteral("X509v3 extensions")));

    const QString dates = runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-startdate"),
                                      QStringLiteral("-enddate"), QStringLiteral("-dateopt"), QStringLiteral("iso_8601")},
                                     identity->certificate);
    const auto start = QDateTime::fromString(dates.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('='), 1).trimmed(),
                                             Qt::ISODate);
    const auto end = QDateTime::fromString(dates.section(QLatin1Char('\n'), 1, 1).section(QLatin1Char('='), 1).trimmed(),
                                           Qt::ISODate);
    EXPECT_EQ(start.daysTo(end), 3650);
}

TEST_F(SecurityContext, PemLayoutsAndMatchingKeys) {
    EXPECT_TRUE(identity->privateKey.startsWith(QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\n")));
    EXPECT_TRUE(identity->privateKey.endsWith(QStringLiteral("\n-----END RSA PRIVATE KEY-----")));
    EXPECT_TRUE(identity->publicKey.startsWith(QStringLiteral("-----BEGIN RSA PUBLIC KEY-----\n")));
    EXPECT_TRUE(identity->certificate.endsWith(QStringLiteral("\n-----END CERTIFICATE-----")));
    EXPECT_FALSE(identity->privateKey.contains(QLatin1Char('\r')));
    // Every Base64 line of the certificate but the last is 64 characters, joined by CRLF.
    const QStringList body = identity->certificate.split(QLatin1Char('\n')).mid(1, -1);
    for (qsizetype i = 0; i + 2 < body.size(); ++i) EXPECT_EQ(body[i], body[i].left(64) + QLatin1Char('\r'));

    const auto modulus = [](const QStringList& args, const QString& pem) { return runOpenssl(args, pem).trimmed(); };
    const QString fromPrivate = modulus({QStringLiteral("rsa"), QStringLiteral("-noout"), QStringLiteral("-modulus")},
                                        identity->privateKey);
    const QString fromPublic = modulus({QStringLiteral("rsa"), QStringLiteral("-RSAPublicKey_in"),
                                        QStringLiteral("-noout"), QStringLiteral("-modulus")},
                                       identity->publicKey);
    const QString fromCertificate = modulus({QStringLiteral("x509"), QStringLiteral("-noout"),
                                             QStringLiteral("-modulus")},
                                            identity->certificate);
    EXPECT_FALSE(fromPrivate.isEmpty());
    EXPECT_EQ(fromPrivate, fromPublic);
    EXPECT_EQ(fromPrivate, fromCertificate);
}

TEST_F(SecurityContext, JsonKeepsTheFourKeysInOrderAndRejectsDamage) {
    const auto json = toJson(*identity);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"privateKey", "publicKey", "certificate", "certificateHash"}));
    const auto back = securityContextFromJson(nlohmann::ordered_json::parse(json.dump()));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), *identity);

    auto missing = json;
    missing.erase("certificateHash");
    EXPECT_FALSE(securityContextFromJson(missing).ok());
    auto mistyped = json;
    mistyped["publicKey"] = 7;
    EXPECT_FALSE(securityContextFromJson(mistyped).ok());
    EXPECT_FALSE(securityContextFromJson(nlohmann::ordered_json::array()).ok());
}

}  // namespace
}  // namespace qm
