/*
 * Sets up what tests of the cloud stores share: a signed-in user, the two stores wired to
 * callbacks, and helpers that build messages and files. Most callbacks read the fixture's members
 * when they are called, so a test can sign the user out, change a limit or switch the backend off
 * after setup. What the stores report comes back through the lists of toasts and reports.
 */
#pragma once

#include "core/account/user_provider.h"
#include "core/backend/kvo_api.h"
#include "core/cloud/cloud_file_store.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/db/db_test_support.h"
#include "core/lan/conversation_key.h"
#include "core/lan/msg_file_data.h"

#include <QStringList>

#include <memory>

namespace qm::test {

// Tests pass the same id 7 when they save and load rows. Signing out changes the id to 0 along
// with the flag.
struct SignedInUser : UserProvider {
    bool signedIn = true;
    bool isLogined() const override { return signedIn; }
    qint64 getUserId() const override { return signedIn ? 7 : 0; }
};

// The cloud message store and its file rows over a fresh database, with a backend client that
// reaches no backend: every backend operation answers code -1.
class CloudStoreTest : public DatabaseTest {
protected:
    static inline const QString kMe = QStringLiteral("sp_me");
    static inline const QString kPeer = QStringLiteral("sp_peer");

    // The base comes first because the database and the home path are needed below. The message
    // store is last, as it is given both the client and the file store.
    void SetUp() override {
        DatabaseTest::SetUp();
        api_ = std::make_unique<KvoApi>(KvoApiServices{});
        CloudFileServices files;
        files.maxAutoDownloadSize = [this] { return limit_; };
        files.reportStorageUsage = [this](const QString& msgId, const QString& fileId, qint64 bytes, bool success,
                                          const QString& message) {
            // One line per report, with success as 1 or 0: for instance "m1/f1 5 1 done" for five
            // bytes that went through.
            reports_ << QStringLiteral("%1/%2 %3 %4 %5").arg(msgId, fileId).arg(bytes).arg(success).arg(message);
            return ready(Resp{});
        };
        files.signedIn = [this] { return user_.signedIn; };
        files.cacheFilePath = [this](const QString& name) { return Result<QString>(homePath() + QStringLiteral("/cache/") + name); };
        files.cacheDir = [this] { return homePath() + QStringLiteral("/cache"); };
        files.saveDir = [this] { return saveDir(); };
        // Unlike the callbacks, this value is handed over once, so a change after setup has no
        // effect.
        files.storageBounds = storageBounds_;
        files_ = std::make_unique<CloudFileStore>(database(), std::move(files));
        CloudMsgStoreServices services;
        services.user = &user_;
        services.ownDid = [] { return kMe; };
        services.saveDir = [this] { return saveDir(); };
        services.showToast = [this](const QString& text) { toasts_ << text; };
        services.backendConfigured = [this] { return backendConfigured_; };
        store_ = std::make_unique<CloudMsgStore>(database(), *api_, *files_, std::move(services));
    }
    void TearDown() override {
        // Taken down in reverse: the message store goes before the file store and the client it
        // was given, and the database goes last.
        store_.reset();
        files_.reset();
        api_.reset();
        DatabaseTest::TearDown();
    }

    // This only forms the path; a test that writes there has to create the folder.
    QString saveDir() const { return homePath() + QStringLiteral("/Downloads"); }

    // `at` in seconds: the table keeps whole seconds.
    static CloudMsgData text(const QString& id, qint64 at, const QString& body = QStringLiteral("hello"),
                             const QString& from = kPeer) {
        // The receiver is this device whatever the sender, so a message "from" kMe has the same id
        // at both ends and another conversation key.
        return CloudMsgData{id, 0, 0, body, QDateTime::fromSecsSinceEpoch(1700000000 + at), from, kMe, generateConversationKey(from, kMe)};
    }
    // The direction and the local path stay unset, and the message id is provisional until files()
    // replaces it.
    static MsgFileData file(const QString& id, qint64 size, const QString& name = QStringLiteral("a.bin")) {
        MsgFileData f;
        f.fileId = id;
        f.msgId = QStringLiteral("msg-") + id;
        f.fileName = name;
        f.fileSize = size;
        return f;
    }
    static CloudMsgData files(const QString& id, std::vector<MsgFileData> list, const QString& from = kPeer) {
        // Each file takes the id of its message, since file rows are looked up by that id.
        for (MsgFileData& f : list) f.msgId = id;
        CloudMsgData m = text(id, 1000, FileMsgReqBody{std::move(list)}.toJsonText(), from);
        m.msgType = 1;
        return m;
    }

    QStringList ids(const QString& key) const {
        QStringList out;
        for (const LocalMsgDataTbCompanion& m : store_->getMsgList(key)) out << m.msgId.value_or(QString());
        return out;
    }

    SignedInUser user_;
    qint64 limit_ = 1048576;
    RequestBounds storageBounds_ = kStorageTransferBounds;  // a fixture's constructor may shorten them
    QStringList toasts_;
    bool backendConfigured_ = true;
    QStringList reports_;
    std::unique_ptr<KvoApi> api_;
    std::unique_ptr<CloudFileStore> files_;
    std::unique_ptr<CloudMsgStore> store_;
};

}  // namespace qm::test
