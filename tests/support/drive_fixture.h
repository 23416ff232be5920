/*
 * Gives drive tests a scripted drive list and a real WebDAV server to work against. The server
 * starts once per suite, so its access log carries over from test to test, while the home, key and
 * settings store are made anew in SetUp. A failed assertion there skips the test body, but
 * TearDown still runs.
 */
#pragma once

#include "support/apache_dav.h"

#include "core/drive/drive_backend.h"
#include "core/foundation/encrypt_utils.h"
#include "core/foundation/thread_bridge.h"
#include "core/settings/persistence_service.h"
#include "support/file_secrets.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>

namespace qm::test {

// Answers the drive-list request with whatever the test put in `next`.
class ScriptedDriveBackend : public DriveBackend {
public:
    void getUserPanList(QObject* receiver, std::function<void(UserPanListAnswer)> done) override {
        ++calls;
        Reply<UserPanListAnswer>(receiver, std::move(done))(next);
    }

    UserPanListAnswer next;
    int calls = 0;
};

// A fresh home with its settings store, the deployment's drive-password key, and one Apache
// WebDAV server for the whole suite.
class DriveTest : public TempHome {
protected:
    static void SetUpTestSuite() { server_ = new ApacheDav(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // The base class goes first, since the secrets file is placed under homePath().
    void SetUp() override {
        TempHome::SetUp();
        ASSERT_TRUE(server_->running()) << server_->failure().toStdString();
        qputenv("QUILLMOSS_DRIVE_PASSWORD_KEY", "0123456789abcdef0123456789abcdef");
        Result<std::unique_ptr<PersistenceService>> opened =
            PersistenceService::initialize(fileSecretsAt(homePath() + QStringLiteral("/secrets.json")));
        ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
        persistence_ = std::move(opened).value();
    }

    void TearDown() override {
        // Closes the settings store before the base class finishes with the home it was opened in.
        persistence_.reset();
        qunsetenv("QUILLMOSS_DRIVE_PASSWORD_KEY");
        TempHome::TearDown();
    }

    // Neither result is checked, so call it only while the key from SetUp is in place.
    static QString encrypted(const QString& password) {
        return EncryptUtils::fromDeployment().value().encrypt(password).value();
    }

    // A drive of the test server's location, under the drive type "Dav".
    static UserPanInfo drive(qint64 id, const QString& location, std::optional<QString> pwd = std::nullopt) {
        UserPanInfo info;
        info.id = id;
        info.customName = QStringLiteral("drive %1").arg(id);
        info.pwd = std::move(pwd);
        // An empty location makes a drive without a server address; "basic" gives the one ending
        // in /basic/.
        info.serverUrl = location.isEmpty() ? std::nullopt : std::optional(server_->url(location));
        info.uuid = QStringLiteral("uuid-%1").arg(id);
        info.account = QString::fromLatin1(ApacheDav::kUser);
        info.pan = PanInfo{7, QStringLiteral("Dav"), QStringLiteral("https://logo"), std::nullopt};
        return info;
    }

    // The password has a non-ASCII letter, which fromLatin1 would turn into two wrong characters.
    static QString password() { return QString::fromUtf8(ApacheDav::kPassword); }

    static ApacheDav* server_;
    std::unique_ptr<PersistenceService> persistence_;
};

}  // namespace qm::test
