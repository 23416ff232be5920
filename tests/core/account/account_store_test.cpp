/*
 * Checks that AccountStore reads and writes the account and the token as fixed JSON texts, through
 * a settings service whose two files the tests also touch directly. The first test seeds both
 * files and reads through the store, then starts from none and compares what the store wrote. The
 * second stays on one open service and covers clearing, absent values and a text that cannot be
 * read as an account.
 */
#include "core/account/account_store.h"
#include "core/settings/settings_fixture.h"

namespace qm {
namespace {

using test::SettingsTest;

class AccountStoreTest : public SettingsTest {};

// The texts older versions wrote: the account in the preference file, the token with the secrets.
constexpr const char* kStoredAccount = R"({"nickname":"Ann","avatar":"https://a/b.png","mobile":"13800000000","point":7})";
constexpr const char* kStoredToken =
    R"({"userId":42,"accessToken":"access","refreshToken":"refresh","expiresTime":1700000000000})";

const Account kAccount{QStringLiteral("Ann"), QStringLiteral("https://a/b.png"), QStringLiteral("13800000000"), 7};
const Token kToken{42, QStringLiteral("access"), QStringLiteral("refresh"), 1700000000000};

TEST_F(AccountStoreTest, ReadsAndWritesTheStoredLayoutOfOlderVersions) {
    writeFile(preferencesPath(), QByteArray::fromStdString(nlohmann::json{{"pn_account", kStoredAccount}}.dump()));
    writeFile(secretsPath(), QByteArray::fromStdString(nlohmann::json{{"pn_token", kStoredToken}}.dump()));
    {
        const auto service = open();
        ASSERT_TRUE(service);
        const AccountStore store(*service);
        EXPECT_EQ(store.getAccount(), kAccount);
        EXPECT_EQ(store.getToken(), kToken);
    }

    // Without this the seeded texts would still be there, and the comparisons below could pass
    // even if the store wrote nothing.
    QFile::remove(preferencesPath());
    QFile::remove(secretsPath());
    {
        const auto service = open();
        ASSERT_TRUE(service);
        AccountStore store(*service);
        ASSERT_TRUE(store.setAccount(kAccount).ok());
        ASSERT_TRUE(store.setToken(kToken).ok());
    }
    // The value is a JSON string that itself holds JSON text, so this compares character by
    // character: key order and spacing count too.
    EXPECT_EQ(readJson(preferencesPath()).at("pn_account"), kStoredAccount);
    EXPECT_EQ(readJson(secretsPath()).at("pn_token"), kStoredToken);
    EXPECT_FALSE(readJson(preferencesPath()).contains("pn_token")) << "the token stays with the secrets";
}

TEST_F(AccountStoreTest, ClearingRemovesTheKeysAndAbsentOrDamagedValuesReadAsNone) {
    const auto service = open();
    ASSERT_TRUE(service);
    AccountStore store(*service);
    EXPECT_FALSE(store.getAccount());
    EXPECT_FALSE(store.getToken());

    ASSERT_TRUE(store.setAccount(kAccount).ok());
    ASSERT_TRUE(store.setToken(kToken).ok());
    ASSERT_TRUE(store.setAccount(std::nullopt).ok());
    ASSERT_TRUE(store.setToken(std::nullopt).ok());
    EXPECT_FALSE(store.getAccount());
    EXPECT_FALSE(store.getToken());
    EXPECT_FALSE(readJson(preferencesPath()).contains("pn_account"));
    EXPECT_FALSE(readJson(secretsPath()).contains("pn_token"));

    // Valid JSON, but with the nickname alone. The store answers with no account instead of a
    // partly filled one, and logs the key.
    ASSERT_TRUE(service->getSP().setString(QStringLiteral("pn_account"), QStringLiteral(R"({"nickname":"Ann"})")).ok());
    EXPECT_FALSE(store.getAccount());
    EXPECT_TRUE(logged(QStringLiteral("pn_account could not be read")));
}

}  // namespace
}  // namespace qm
