/*
 * Checks that PersistenceService keeps its secrets apart from the plain preference file, over
 * several kinds of secret storage. A test seeds the preference file or the storage, opens the
 * service with a PersistenceSetup whose callback hands over the store, then compares what the
 * service answers with what was really stored. The first group uses stores that answer inside the
 * call or the owner-only file. The second group uses a keyring that holds its answers until
 * answer() is called, so the state before, during and after loading can be checked step by step.
 */
#include "core/settings/persistence_keys.h"
#include "settings_fixture.h"
#include "support/event_loop.h"
#include "support/held_secret_store.h"

#include <QFileInfo>
#include <QObject>

#include <map>

#include <sys/stat.h>

namespace qm {
namespace {

using test::SettingsTest;

// Secret storage kept in memory, whose writes can be made to fail.
class MemorySecretStore final : public SecretStore {
public:
    // The map belongs to the test and is only referred to here, so it has to outlive the service.
    // In return the test can seed it before opening and look into it afterwards.
    MemorySecretStore(std::map<QString, QString>& values, bool failWrites) : values_(values), failWrites_(failWrites) {}
    QString name() const override { return QStringLiteral("memory"); }
    // The answer is given before read() returns, so nothing stays pending with this store. A
    // missing key is answered with an empty optional, which differs from a stored empty text.
    void read(const QString& key, ReadDone done) override {
        const auto it = values_.find(key);
        done(it == values_.end() ? std::optional<QString>{} : std::optional<QString>{it->second});
    }
    void write(const QString& key, const QString& value, WriteDone done) override {
        // Refuses before the map is touched, so a failed write leaves the earlier value in place.
        if (failWrites_) return done(Error{QStringLiteral("locked")});
        values_[key] = value;
        done({});
    }
    void remove(const QString& key, WriteDone done) override {
        // Erasing a key that is not there changes nothing and still counts as success.
        values_.erase(key);
        done({});
    }

private:
    std::map<QString, QString>& values_;
    bool failWrites_;
};

PersistenceSetup memorySecrets(std::map<QString, QString>& values, bool failWrites = false) {
    PersistenceSetup setup;
    // The map is captured by reference and the flag by value, because the callback outlives this
    // function's own parameters.
    setup.openSecretStore = [&values, failWrites](const SecretStoreOpened& opened) {
        opened(std::unique_ptr<SecretStore>(std::make_unique<MemorySecretStore>(values, failWrites)));
    };
    return setup;
}

// The file's permission bits as the system keeps them.
unsigned fileMode(const QString& path) {
    struct stat info {};
    // A file that cannot be examined gives 0, which never equals the expected 0600, so a missing
    // file fails the check.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    // The mask drops the file type: a regular file's 0100600 becomes 0600.
    return info.st_mode & 0777;
}

// Ordered JSON keeps its keys in insertion order, so the dump can be compared with a stored text
// character by character.
QString text(const nlohmann::ordered_json& json) { return QString::fromStdString(json.dump()); }

class SecretStorageTest : public SettingsTest {
protected:
    static const StoredSecurityContext& identity() {
        // Generated on first use and then shared by the tests of this process, so repeated calls
        // within a test compare equal.
        static const StoredSecurityContext context = generateSecurityContext().value();
        return context;
    }
    // A secret's text as a layer above would keep it; the settings store never looks into it.
    static QString token() { return QStringLiteral(R"({"accessToken":"acc"})"); }
};

TEST_F(SecretStorageTest, SecretsNeverReachThePlainFileAndTheirFileIsOwnerOnly) {
    const auto service = open();
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->setSecret(keys::token, token()).ok());
    ASSERT_TRUE(service->setSecret(keys::panPassMap, QStringLiteral(R"({"drive-1":"gAAAA..."})")).ok());

    const QByteArray prefs = readFile(preferencesPath());
    // The list mixes key names with pieces of the values: "PRIVATE KEY" would come from the
    // identity and "acc" from the token. A secret stored under another name is noticed too.
    for (const char* secret : {"pn_security_context", "pn_token", "pn_pan_pass_map", "PRIVATE KEY", "acc"}) {
        EXPECT_FALSE(prefs.contains(secret)) << secret;
    }
    const nlohmann::json secrets = readJson(secretsPath());
    // The identity is expected although the test never set it: opening the service on an empty
    // home creates and stores one.
    for (const char* key : {"pn_security_context", "pn_token", "pn_pan_pass_map"}) {
        EXPECT_TRUE(secrets.contains(key)) << key;
    }
    EXPECT_EQ(fileMode(secretsPath()), 0600);
}

TEST_F(SecretStorageTest, SecretsFileLeftReadableByOthersIsNarrowed) {
    writeFile(secretsPath(), "{}");
    // Sets the mode to 0644 explicitly, so the starting point does not depend on the umask.
    // Opening the service has to bring it down to 0600 even though the file already exists.
    ASSERT_TRUE(QFile::setPermissions(secretsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(open());
    EXPECT_EQ(fileMode(secretsPath()), 0600);
}

TEST_F(SecretStorageTest, LegacySecretsInThePlainFileMoveAtInitialize) {
    // The identity is JSON dumped to text and stored as a string inside the outer JSON. The port
    // is no secret and is there to show that the move leaves other settings alone.
    const nlohmann::ordered_json legacy = {{"pn_security_context", toJson(identity()).dump()},
                                           {"pn_token", token().toStdString()},
                                           {"pn_pan_pass_map", R"({"d1":"x"})"},
                                           {"pn_port", 40000}};
    writeFile(preferencesPath(), QByteArray::fromStdString(legacy.dump()));
    std::map<QString, QString> keyring;

    const auto service = open(memorySecrets(keyring));
    ASSERT_TRUE(service);
    EXPECT_EQ(service->getSecurityContext(), identity());
    EXPECT_EQ(service->secret(keys::token), token());
    EXPECT_EQ(keyring.at(keys::panPassMap), QStringLiteral(R"({"d1":"x"})"));
    EXPECT_EQ(keyring.at(keys::securityContext), text(toJson(identity())));
    const nlohmann::json prefs = readJson(preferencesPath());
    for (const char* key : {"pn_security_context", "pn_token", "pn_pan_pass_map"}) EXPECT_FALSE(prefs.contains(key)) << key;
    EXPECT_EQ(prefs.at("pn_port"), 40000);
}

// With both copies present the stored one is kept, and the plain one is still removed rather than
// left behind.
TEST_F(SecretStorageTest, ProtectedValueWinsOverALegacyCopy) {
    const QString newer = QStringLiteral("token-new");
    writeFile(preferencesPath(), QByteArray::fromStdString(nlohmann::json{{"pn_token", token().toStdString()}}.dump()));
    std::map<QString, QString> keyring{{keys::token, newer}};

    const auto service = open(memorySecrets(keyring));
    ASSERT_TRUE(service);
    EXPECT_EQ(service->secret(keys::token), newer);
    EXPECT_FALSE(readJson(preferencesPath()).contains("pn_token"));
}

// A legacy secret leaves the plain file only once the protected storage has taken it. If the write
// fails, the old copy remains the only one, so it must stay both readable and on disk.
TEST_F(SecretStorageTest, LegacySecretStaysReadableWhenTheProtectedStorageRefusesIt) {
    writeFile(preferencesPath(), QByteArray::fromStdString(
                                     nlohmann::json{{"pn_security_context", toJson(identity()).dump()}}.dump()));
    std::map<QString, QString> keyring;

    const auto service = open(memorySecrets(keyring, /*failWrites=*/true));
    ASSERT_TRUE(service);
    EXPECT_EQ(service->getSecurityContext(), identity());
    EXPECT_TRUE(readJson(preferencesPath()).contains("pn_security_context"));
    EXPECT_TRUE(logged(QStringLiteral("Could not move pn_security_context")));

    // This store refuses inside the call, so the error comes back from setSecret() itself and the
    // refused value is not kept in memory. A refusal that arrives later is covered by
    // ALateRefusalIsLoggedAndThePreviousValueIsBack.
    const Status refused = service->setSecret(keys::token, token());
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(service->secret(keys::token));
}

TEST_F(SecretStorageTest, OnlyTheSecretKeysAreKeptAsSecrets) {
    const auto service = open();
    ASSERT_TRUE(service);
    const auto rewrite = [](const std::optional<QString>&) { return QStringLiteral("x"); };
    // All three calls run while the list is built, before the first check. The refusal must name
    // the key, and the read and file checks below show that none of the calls left anything
    // behind.
    for (const Status& refused : {service->setSecret(keys::alias, QStringLiteral("x")), service->removeSecret(keys::alias),
                                  service->rewriteSecret(keys::alias, rewrite)}) {
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.error().message.contains(keys::alias)) << refused.error().message.toStdString();
    }
    EXPECT_FALSE(service->secret(keys::alias));
    EXPECT_FALSE(readJson(secretsPath()).contains("pn_alias"));
}

TEST_F(SecretStorageTest, DamagedIdentityIsReplacedByANewOne) {
    // This is valid JSON, but the private key is a number instead of text, so the damage shows
    // only when the identity is built from it.
    std::map<QString, QString> keyring{{keys::securityContext, QStringLiteral("{\"privateKey\": 1}")}};
    const auto service = open(memorySecrets(keyring));
    ASSERT_TRUE(service);
    EXPECT_FALSE(service->getSecurityContext().privateKey.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("TLS identity is damaged")));
}

TEST_F(SecretStorageTest, WithoutASessionBusSecretsGoToTheOwnerOnlyFileAtOnce) {
    // A null result means the variable was not set at all, and then it is left unset below.
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto service = open(PersistenceSetup{});
    // Restored before the first ASSERT, which would leave the test early and pass the changed
    // environment on to later tests.
    if (!savedBus.isNull()) qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);

    ASSERT_TRUE(service);
    EXPECT_TRUE(logged(QStringLiteral("secrets are kept in ") + secretsPath()));
    EXPECT_TRUE(readJson(secretsPath()).contains("pn_security_context"));
}

}  // namespace
}  // namespace qm


namespace qm {
namespace {

// Settings over a keyring that answers only when the test lets it.
class SecretLoadingTest : public SecretStorageTest {
protected:
    // A fixture member outlives the locals of the test body, so the service is gone before the
    // keyring is.
    test::HeldSecrets keyring_;
};

TEST_F(SecretLoadingTest, StartGoesOnWhileTheKeyringIsLockedAndTheSecretsArriveAfterwards) {
    const QString stored = QStringLiteral("token-acc");
    // The entries are seeded before opening, so the service has an identity to find. Without one
    // it would have reason to create its own, and the comparison at the end would mean nothing.
    keyring_.entries = {{keys::securityContext, text(toJson(identity()))}, {keys::token, stored}};

    const auto service = open(keyring_.setup());
    ASSERT_TRUE(service);
    ASSERT_GT(keyring_.pending(), 0u) << "the reads are asked and not answered";
    EXPECT_FALSE(service->secretsLoaded());
    EXPECT_FALSE(service->secret(keys::token));
    EXPECT_EQ(service->getPort(), PersistenceService::kDefaultPort) << "plain settings answer meanwhile";

    QObject receiver;
    QStringList told;
    service->whenSecretsLoaded(&receiver, [&] { told << QStringLiteral("secrets"); });
    // The application thread keeps serving its events while the reads are pending.
    EXPECT_TRUE(test::applicationThreadServes());
    EXPECT_TRUE(told.isEmpty());

    // The waiter runs within this call, which is why the result can be checked on the next line
    // without turning the event loop.
    keyring_.answer();
    EXPECT_EQ(told, QStringList{QStringLiteral("secrets")});
    EXPECT_TRUE(service->secretsLoaded());
    EXPECT_EQ(service->secret(keys::token), stored);
    EXPECT_EQ(service->getSecurityContext(), identity()) << "the stored identity, not a new one";
    EXPECT_EQ(keyring_.entries.at(keys::securityContext), text(toJson(identity())));

    bool later = false;
    service->whenSecretsLoaded(&receiver, [&] { later = true; });
    EXPECT_TRUE(later) << "once loaded, a waiter runs at once";
}

TEST_F(SecretLoadingTest, ChangesAskedWhileLockedAreAppliedOnTopOfTheStoredSecrets) {
    keyring_.entries = {{keys::securityContext, text(toJson(identity()))},
                        {keys::panPassMap, QStringLiteral(R"({"a":"one"})")},
                        {keys::token, QStringLiteral("token-old")}};
    const auto service = open(keyring_.setup());
    ASSERT_TRUE(service);
    const QString signedIn = QStringLiteral("token-new");
    // The function is kept until the stored value is known and then applied to it: {"a":"one"}
    // becomes {"a":"one"} two. Applied too early, to no value, it would give just " two" and lose
    // the stored map.
    EXPECT_TRUE(service->rewriteSecret(keys::panPassMap, [](const std::optional<QString>& stored) {
                           return stored.value_or(QString()) + QStringLiteral(" two");
                       }).ok());
    EXPECT_TRUE(service->setSecret(keys::token, signedIn).ok());

    QObject receiver;
    std::optional<QString> seenByWaiter;
    service->whenSecretsLoaded(&receiver, [&] { seenByWaiter = service->secret(keys::token); });
    // One call delivers the reads and also settles the writes of the queued changes, as the
    // entries checked below show.
    keyring_.answer();

    EXPECT_EQ(seenByWaiter, signedIn) << "the changes are in before anyone is told";
    EXPECT_EQ(service->secret(keys::token), signedIn);
    EXPECT_EQ(keyring_.entries.at(keys::token), signedIn);
    EXPECT_EQ(keyring_.entries.at(keys::panPassMap), QStringLiteral(R"({"a":"one"} two)"));
}

TEST_F(SecretLoadingTest, AKeyringThatNeverAnswersLeavesTheSecretsPendingAndWritesNothing) {
    {
        const auto service = open(keyring_.setup());
        ASSERT_TRUE(service);
        EXPECT_TRUE(service->setSecret(keys::token, QStringLiteral("token-a")).ok());
        EXPECT_TRUE(service->getSecurityContext().privateKey.isEmpty()) << "no identity made over a stored one";
    }
    keyring_.answer();  // the answers reach a service that is gone
    EXPECT_TRUE(keyring_.entries.empty());
    // The change that was accepted but never stored must not end up in the plain file instead.
    EXPECT_FALSE(readFile(preferencesPath()).contains("pn_token"));
}

TEST_F(SecretLoadingTest, ALateRefusalIsLoggedAndThePreviousValueIsBack) {
    const QString stored = QStringLiteral("token-kept");
    keyring_.entries = {{keys::securityContext, text(toJson(identity()))}, {keys::token, stored}};
    const auto service = open(keyring_.setup());
    ASSERT_TRUE(service);
    // Completes the loading first, so the refusal below concerns a single write and there is a
    // known earlier value to return to.
    keyring_.answer();

    keyring_.refuseWrites = true;
    const QString refused = QStringLiteral("s3cr3t-token");
    EXPECT_TRUE(service->setSecret(keys::token, refused).ok()) << "the keyring has not answered yet";
    EXPECT_EQ(service->secret(keys::token), refused) << "seen at once";
    // Delivers the refusal. The new value was shown as soon as it was set, so the service now has
    // to put the earlier one back.
    keyring_.answer();
    EXPECT_EQ(service->secret(keys::token), stored);
    EXPECT_TRUE(logged(QStringLiteral("Could not keep pn_token in held keyring")));
    // Searches for only a piece of the refused value, so a shortened copy in a message would be
    // found as well.
    EXPECT_FALSE(logged(QStringLiteral("s3cr3t"))) << "no secret in the log";
}

}  // namespace
}  // namespace qm
