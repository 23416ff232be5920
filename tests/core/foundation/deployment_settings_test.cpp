/*
 * Checks where a deployment key is read from and which values are refused. readDeploymentKey asks
 * the environment variable first, then deployment.json in the user's configuration folder, then
 * the one in the system folder; AesUtils and EncryptUtils build themselves from keys found this
 * way. The fixture moves both folders below a temporary home and clears the variables, so settings
 * of the machine running the tests cannot change a result.
 */
#include "core/foundation/aes_utils.h"
#include "core/foundation/deployment_settings.h"
#include "core/foundation/encrypt_utils.h"
#include "support/saved_environment.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace qm {
namespace {

// Both keys have exactly the 32 ASCII characters required and differ from each other, so a test
// can tell which source answered.
const QString kValid = QStringLiteral("0123456789abcdefghijklmnopqrstuv");
const QString kOtherValid = QStringLiteral("vutsrqponmlkjihgfedcba9876543210");

class DeploymentSettings : public test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Must come before the variables are cleared and set below, or the saved values would be
        // the changed ones.
        environment_.emplace(kVariables);
        for (const char* name : kVariables) qunsetenv(name);
        // The system folder is moved below the temporary home too. It does not exist until a test
        // writes a file there.
        qputenv("XDG_CONFIG_DIRS", (homePath() + QStringLiteral("/etc-xdg")).toUtf8());
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, while the temporary home is still in place.
        environment_.reset();
        TempHome::TearDown();
    }

    // Replaces the content of an existing file. The file is closed when the helper returns, so the
    // next read sees all of it.
    void writeDeploymentFile(const QString& folder, const QByteArray& content) const {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Quillmoss")));
        QFile file(folder + QStringLiteral("/Quillmoss/deployment.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString userConfig() const { return homePath() + QStringLiteral("/.config"); }
    QString systemConfig() const { return homePath() + QStringLiteral("/etc-xdg"); }

private:
    static constexpr const char* kVariables[] = {"QUILLMOSS_BACKEND_REQUEST_KEY", "QUILLMOSS_DRIVE_PASSWORD_KEY",
                                                 "XDG_CONFIG_DIRS"};
    std::optional<test::SavedEnvironment> environment_;
};

TEST_F(DeploymentSettings, ValuesComeFromTheEnvironmentThenTheUserFileThenTheSystemFile) {
    EXPECT_TRUE(deploymentFilePath().isEmpty());
    writeDeploymentFile(systemConfig(), R"({"backendRequestKey": "0123456789abcdefghijklmnopqrstuv"})");
    EXPECT_EQ(readDeploymentKey(kBackendRequestKey).value(), kValid);

    // The system file is still there, so reading kOtherValid shows that the user file goes first.
    writeDeploymentFile(userConfig(), R"({"backendRequestKey": "vutsrqponmlkjihgfedcba9876543210",
                                          "drivePasswordKey": "0123456789abcdefghijklmnopqrstuv"})");
    EXPECT_EQ(readDeploymentKey(kBackendRequestKey).value(), kOtherValid);
    EXPECT_EQ(readDeploymentKey(kDrivePasswordKeySource).value(), kValid);
    EXPECT_TRUE(AesUtils::fromDeployment().ok());
    EXPECT_TRUE(EncryptUtils::fromDeployment().ok());

    // The user file still holds kValid for this setting; the environment overrides it.
    qputenv("QUILLMOSS_DRIVE_PASSWORD_KEY", kOtherValid.toUtf8());
    EXPECT_EQ(readDeploymentKey(kDrivePasswordKeySource).value(), kOtherValid);
}

TEST_F(DeploymentSettings, MissingOrMalformedValuesAreClearErrorsWithoutTheValue) {
    // One character short of 32. The loop looks for this text in each message, so an error that
    // quoted the refused value would fail the test.
    const QByteArray secretLooking = "almost-a-key-but-31-characters!";
    const struct {
        const char* what;
        std::optional<QByteArray> environment;
        std::optional<QByteArray> file;
        const char* expected;
    } cases[] = {
        {"nothing configured", std::nullopt, std::nullopt, "QUILLMOSS_BACKEND_REQUEST_KEY"},
        {"short in the environment", secretLooking, std::nullopt, "32 ASCII characters"},
        {"short in the file", std::nullopt, R"({"backendRequestKey": "almost-a-key-but-31-characters!"})",
         "32 ASCII characters"},
        {"not ASCII in the file", std::nullopt, R"({"backendRequestKey": "0123456789abcdefghijklmnopqrstü"})",
         "not ASCII"},
        {"a number in the file", std::nullopt, R"({"backendRequestKey": 12345678901234567890123456789012})",
         "not a text"},
        {"a file that is not JSON", std::nullopt, "backendRequestKey=0123456789abcdefghijklmnopqrstuv",
         "not a JSON object"},
        {"the file lacks the key", std::nullopt, R"({"drivePasswordKey": "0123456789abcdefghijklmnopqrstuv"})",
         "is not configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind: the short value in the environment, for one,
        // would otherwise hide the file of the next case.
        QFile::remove(userConfig() + QStringLiteral("/Quillmoss/deployment.json"));
        qunsetenv("QUILLMOSS_BACKEND_REQUEST_KEY");
        if (c.environment) qputenv("QUILLMOSS_BACKEND_REQUEST_KEY", *c.environment);
        if (c.file) writeDeploymentFile(userConfig(), *c.file);

        const auto key = readDeploymentKey(kBackendRequestKey);
        ASSERT_FALSE(key.ok());
        EXPECT_TRUE(key.error().message.contains(QString::fromUtf8(c.expected))) << key.error().message.toStdString();
        EXPECT_FALSE(key.error().message.contains(QString::fromLatin1(secretLooking)));
        // In the last case the file does hold a valid drivePasswordKey, so this failure shows that
        // AesUtils depends on the request key.
        EXPECT_FALSE(AesUtils::fromDeployment().ok());
    }
}

}  // namespace
}  // namespace qm
