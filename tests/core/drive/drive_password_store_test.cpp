/*
 * Checks how drive passwords are kept in the settings' secrets: one map from drive uuid to
 * password, stored as JSON text under a single key. The fixture puts an encryption key into the
 * environment before a test opens the settings service, and each test builds its store on that
 * service. One write path takes text that is already encrypted and stores it unchanged, while the
 * other encrypts plain text first. Reading decrypts, so it fails on text that was never encrypted
 * with the key.
 */
#include "core/drive/drive_password_store.h"
#include "core/settings/settings_fixture.h"

namespace qm {
namespace {

class DrivePasswordStoreTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // The variable belongs to the whole process, so TearDown removes it again; otherwise the
        // key would still be set for tests that run later.
        qputenv("QUILLMOSS_DRIVE_PASSWORD_KEY", "0123456789abcdef0123456789abcdef");
    }
    void TearDown() override {
        qunsetenv("QUILLMOSS_DRIVE_PASSWORD_KEY");
        SettingsTest::TearDown();
    }

    // The map is JSON inside a JSON string: the secrets file is parsed first, then the text found
    // under pn_pan_pass_map.
    nlohmann::json storedMap() const {
        return nlohmann::json::parse(readJson(secretsPath()).at("pn_pan_pass_map").get<std::string>());
    }
};

TEST_F(DrivePasswordStoreTest, EncryptedPasswordsShareOneMap) {
    const auto service = open();
    ASSERT_TRUE(service);
    DrivePasswordStore passwords(*service);
    ASSERT_TRUE(passwords.setEncryptPanPass(QStringLiteral("a"), QStringLiteral("one")).ok());
    EXPECT_EQ(storedMap(), (nlohmann::json{{"a", "one"}}));
    ASSERT_TRUE(passwords.setEncryptPanPass(QStringLiteral("b"), QStringLiteral("two")).ok());
    // Writing "a" a second time replaces its entry and leaves "b" alone, so the map ends with two
    // entries and not three.
    ASSERT_TRUE(passwords.setEncryptPanPass(QStringLiteral("a"), QStringLiteral("three")).ok());
    EXPECT_EQ(storedMap(), (nlohmann::json{{"a", "three"}, {"b", "two"}}));
}

TEST_F(DrivePasswordStoreTest, PasswordsAreKeptEncryptedAndReadBackPlain) {
    const auto service = open();
    ASSERT_TRUE(service);
    DrivePasswordStore passwords(*service);
    // A uuid without a password is no error: the result is ok and holds an empty optional.
    EXPECT_FALSE(passwords.getPanPass(QStringLiteral("a")).value());

    ASSERT_TRUE(passwords.setPanPass(QStringLiteral("a"), QStringLiteral("s3cret")).ok());
    const nlohmann::json map = storedMap();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_NE(map.at("a"), "s3cret");
    EXPECT_EQ(passwords.getPanPass(QStringLiteral("a")).value(), QStringLiteral("s3cret"));
    EXPECT_FALSE(passwords.getPanPass(QStringLiteral("b")).value());
}

TEST_F(DrivePasswordStoreTest, DamagedStoredPasswordsAreErrorsAndADamagedMapIsStartedAnew) {
    const auto service = open();
    ASSERT_TRUE(service);
    DrivePasswordStore passwords(*service);
    // The text is not examined when it is written; that it cannot be decrypted shows up at the
    // read.
    ASSERT_TRUE(passwords.setEncryptPanPass(QStringLiteral("a"), QStringLiteral("not a token")).ok());
    EXPECT_FALSE(passwords.getPanPass(QStringLiteral("a")).ok());

    // "[1]" is valid JSON but an array, not a map. Reading reports an error, while the next write
    // logs the problem and begins a new map that holds just "b".
    ASSERT_TRUE(service->setSecret(QStringLiteral("pn_pan_pass_map"), QStringLiteral("[1]")).ok());
    EXPECT_FALSE(passwords.getPanPass(QStringLiteral("a")).ok());
    ASSERT_TRUE(passwords.setEncryptPanPass(QStringLiteral("b"), QStringLiteral("two")).ok());
    EXPECT_EQ(storedMap(), (nlohmann::json{{"b", "two"}}));
    EXPECT_TRUE(logged(QStringLiteral("drive passwords could not be read")));
}

}  // namespace
}  // namespace qm
