#include "core/settings/persistence_keys.h"
#include "settings_fixture.h"

#include <QFileInfo>

#include <map>

#include <sys/stat.h>

namespace qm {
namespace {

using test::SettingsTest;

// Secret storage kept in memory, whose writes can be made to fail.
class MemorySecretStore final : public SecretStore {
public:
    MemorySecretStore(std::map<QString, QString>& values, bool failWrites) : values_(values), failWrites_(failWrites) {}
    QString name() const override { return QStringLiteral("memory"); }
    Result<std::optional<QString>> read(const QString& key) override {
        const auto it = values_.find(key);
        return it == values_.end() ? std::optional<QString>{} : std::optional<QString>{it->second};
    }
    Status write(const QString& key, const QString& value) override {
        if (failWrites_) return Error{QStringLiteral("locked")};
        values_[key] = value;
        return {};
    }
    Status remove(const QString& key) override {
        values_.erase(key);
        return {};
    }

private:
    std::map<QString, QString>& values_;
    bool failWrites_;
};

PersistenceSetup memorySecrets(std::map<QString, QString>& values, bool failWrites = false) {
    PersistenceSetup setup;
    setup.openSecretStore = [&values, failWrites]() -> Result<std::unique_ptr<SecretStore>> {
        return std::unique_ptr<SecretStore>(std::make_unique<MemorySecretStore>(values, failWrites));
    };
    return setup;
}

// The file's permission bits as the system keeps them.
unsigned fileMode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

QString text(const nlohmann::ordered_json& json) { return QString::fromStdString(json.dump()); }

class SecretStorageTest : public SettingsTest {
protected:
    static const StoredSecurityContext& identity() {
        static const StoredSecurityContext context = generateSecurityContext().value();
        return context;
    }
    static const Token& token() {
        static const Token t{7, QStringLiteral("acc"), QStringLiteral("ref"), 1};
        return t;
    }
};

TEST_F(SecretStorageTest, SecretsNeverReachThePlainFileAndTheirFileIsOwnerOnly) {
    const auto service = open();
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->setToken(token()).ok());
    ASSERT_TRUE(service->setEncryptPanPass(QStringLiteral("drive-1"), QStringLiteral("gAAAA...")).ok());

    const QByteArray prefs = readFile(preferencesPath());
    for (const char* secret : {"pn_security_context", "pn_token", "pn_pan_pass_map", "PRIVATE KEY", "acc"}) {
        EXPECT_FALSE(prefs.contains(secret)) << secret;
    }
    const nlohmann::json secrets = readJson(secretsPath());
    for (const char* key : {"pn_security_context", "pn_token", "pn_pan_pass_map"}) {
        EXPECT_TRUE(secrets.contains(key)) << key;
    }
    EXPECT_EQ(fileMode(secretsPath()), 0600);
}

TEST_F(SecretStorageTest, SecretsFileLeftReadableByOthersIsNarrowed) {
    writeFile(secretsPath(), "{}");
    ASSERT_TRUE(QFile::setPermissions(secretsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(open());
    EXPECT_EQ(fileMode(secretsPath()), 0600);
}

TEST_F(SecretStorageTest, LegacySecretsInThePlainFileMoveAtInitialize) {
    const nlohmann::ordered_json legacy = {{"pn_security_context", toJson(identity()).dump()},
                                           {"pn_token", token().toJson().dump()},
                                           {"pn_pan_pass_map", R"({"d1":"x"})"},
                                           {"pn_port", 40000}};
    writeFile(preferencesPath(), QByteArray::fromStdString(legacy.dump()));
    std::map<QString, QString> keyring;

    const auto service = open(memorySecrets(keyring));
    ASSERT_TRUE(service);
    EXPECT_EQ(service->getSecurityContext(), identity());
    EXPECT_EQ(service->getToken(), token());
    EXPECT_EQ(keyring.at(keys::panPassMap), QStringLiteral(R"({"d1":"x"})"));
    EXPECT_EQ(keyring.at(keys::securityContext), text(toJson(identity())));
    const nlohmann::json prefs = readJson(preferencesPath());
    for (const char* key : {"pn_security_context", "pn_token", "pn_pan_pass_map"}) EXPECT_FALSE(prefs.contains(key)) << key;
    EXPECT_EQ(prefs.at("pn_port"), 40000);
}

TEST_F(SecretStorageTest, ProtectedValueWinsOverALegacyCopy) {
    const Token newer{8, QStringLiteral("new"), QStringLiteral("new"), 2};
    writeFile(preferencesPath(), QByteArray::fromStdString(nlohmann::json{{"pn_token", token().toJson().dump()}}.dump()));
    std::map<QString, QString> keyring{{keys::token, text(newer.toJson())}};

    const auto service = open(memorySecrets(keyring));
    ASSERT_TRUE(service);
    EXPECT_EQ(service->getToken(), newer);
    EXPECT_FALSE(readJson(preferencesPath()).contains("pn_token"));
}

TEST_F(SecretStorageTest, LegacySecretStaysReadableWhenTheProtectedStorageRefusesIt) {
    writeFile(preferencesPath(), QByteArray::fromStdString(
                                     nlohmann::json{{"pn_security_context", toJson(identity()).dump()}}.dump()));
    std::map<QString, QString> keyring;

    const auto service = open(memorySecrets(keyring, /*failWrites=*/true));
    ASSERT_TRUE(service);
    EXPECT_EQ(service->getSecurityContext(), identity());
    EXPECT_TRUE(readJson(preferencesPath()).contains("pn_security_context"));
    EXPECT_TRUE(logged(QStringLiteral("Could not move pn_security_context")));

    const Status refused = service->setToken(token());
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(service->getToken());
}

TEST_F(SecretStorageTest, DamagedIdentityIsReplacedByANewOne) {
    std::map<QString, QString> keyring{{keys::securityContext, QStringLiteral("{\"privateKey\": 1}")}};
    const auto service = open(memorySecrets(keyring));
    ASSERT_TRUE(service);
    EXPECT_FALSE(service->getSecurityContext().privateKey.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("TLS identity is damaged")));
}

TEST_F(SecretStorageTest, EncryptedDrivePasswordsShareOneMap) {
    const auto service = open();
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->setEncryptPanPass(QStringLiteral("a"), QStringLiteral("one")).ok());
    EXPECT_EQ(nlohmann::json::parse(readJson(secretsPath()).at("pn_pan_pass_map").get<std::string>()),
              (nlohmann::json{{"a", "one"}}));
    ASSERT_TRUE(service->setEncryptPanPass(QStringLiteral("b"), QStringLiteral("two")).ok());
    ASSERT_TRUE(service->setEncryptPanPass(QStringLiteral("a"), QStringLiteral("three")).ok());
    EXPECT_EQ(nlohmann::json::parse(readJson(secretsPath()).at("pn_pan_pass_map").get<std::string>()),
              (nlohmann::json{{"a", "three"}, {"b", "two"}}));
}

TEST_F(SecretStorageTest, WithoutASessionBusSecretsGoToTheOwnerOnlyFileAtOnce) {
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto service = open(PersistenceSetup{});
    if (!savedBus.isNull()) qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);

    ASSERT_TRUE(service);
    EXPECT_TRUE(logged(QStringLiteral("secrets are kept in ") + secretsPath()));
    EXPECT_TRUE(readJson(secretsPath()).contains("pn_security_context"));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

class DrivePasswordTest : public SecretStorageTest {
protected:
    void SetUp() override {
        SecretStorageTest::SetUp();
        qputenv("QUILLMOSS_DRIVE_PASSWORD_KEY", "0123456789abcdef0123456789abcdef");
    }
    void TearDown() override {
        qunsetenv("QUILLMOSS_DRIVE_PASSWORD_KEY");
        SecretStorageTest::TearDown();
    }
};

TEST_F(DrivePasswordTest, PasswordsAreKeptEncryptedAndReadBackPlain) {
    const auto service = open();
    ASSERT_TRUE(service);
    EXPECT_FALSE(service->getPanPass(QStringLiteral("a")).value());

    ASSERT_TRUE(service->setPanPass(QStringLiteral("a"), QStringLiteral("s3cret")).ok());
    const nlohmann::json map = nlohmann::json::parse(readJson(secretsPath()).at("pn_pan_pass_map").get<std::string>());
    ASSERT_EQ(map.size(), 1u);
    EXPECT_NE(map.at("a"), "s3cret");
    EXPECT_EQ(service->getPanPass(QStringLiteral("a")).value(), QStringLiteral("s3cret"));
    EXPECT_FALSE(service->getPanPass(QStringLiteral("b")).value());
}

TEST_F(DrivePasswordTest, UnreadableStoredPasswordIsAnError) {
    const auto service = open();
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->setEncryptPanPass(QStringLiteral("a"), QStringLiteral("not a token")).ok());
    EXPECT_FALSE(service->getPanPass(QStringLiteral("a")).ok());
}

}  // namespace
}  // namespace qm
