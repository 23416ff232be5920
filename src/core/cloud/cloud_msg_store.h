#pragma once

#include "core/backend/resp.h"
#include "core/db/local_file_msg_dao.h"
#include "core/db/local_msg_dao.h"
#include "core/foundation/logger.h"
#include "core/foundation/notifier.h"
#include "core/lan/cloud_record_stores.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class CloudFileStore;
class KvoApi;
class UserProvider;

// One conversation's stored messages, newest first.
using CloudMsgList = std::vector<LocalMsgDataTbCompanion>;

// The conversations in memory by key. A change replaces the list of its key only, so comparing
// two states compares pointers.
struct CloudMsgLists {
    std::map<QString, std::shared_ptr<const CloudMsgList>> byKey;

    bool operator==(const CloudMsgLists&) const = default;
};

// What the store reaches outside itself. An empty hook is skipped.
struct CloudMsgStoreServices {
    const UserProvider* user = nullptr;  // none reads as signed out
    std::function<QString()> ownDid;
    // The folder received files go to.
    std::function<QString()> saveDir;
    std::function<void(const QString& text)> showToast;
    // False when this installation has no backend to send through.
    std::function<bool()> backendConfigured;
};

// The cloud messages of each conversation of the signed-in user: pages of the local table,
// synchronised with the backend's history, sent texts with their delivery status, deletion and
// the preview line of a conversation. Application thread only.
class CloudMsgStore : public Notifier<CloudMsgLists>, public ImMsgProvider {
public:
    // Rows per page, locally and at the backend.
    static constexpr int kPageSize = 10;
    // The longest text sent, in UTF-8 bytes.
    static constexpr qsizetype kMaxTextBytes = 10240;

    CloudMsgStore(AppDatabase& database, KvoApi& api, CloudFileStore& files, CloudMsgStoreServices services,
                  QObject* parent = nullptr);

    const CloudMsgList& getMsgList(const QString& conversationKey) const;
    const LocalMsgDataTbCompanion* getMsg(const QString& conversationKey, const QString& msgId) const;
    Future<bool> pureExistMsg(const QString& msgId) const;
    // Puts the message into memory (an entry already there moves to the head with the new
    // status) and stores it.
    Future<Status> saveMsg(qint64 userId, const CloudMsgData& message, bool atHead, int status) override;
    // Reads one page of the local table: the newest with `refresh`, else the one after the
    // messages in memory. The number of rows read.
    Future<int> loadLocalMsgList(const QString& conversationKey, bool refresh, qint64 userId);
    // Reloads the newest local page and asks the backend for what is newer.
    Future<Resp> refreshCloudMsgList(const QString& conversationKey, bool autoDownload = true);
    // The same pull for callers that only need to know it went through: a refused or failed one
    // is the error.
    Future<Status> pullConversation(const QString& conversationKey, bool autoDownload);
    // The next older local page, or the backend's once the local table has no more.
    Future<Resp> loadMoreCloudMsgList(const QString& conversationKey);
    // The newest message as a list line; none for an empty conversation.
    std::optional<QString> getFirstMsgInfo(const QString& conversationKey) const;
    // Deletes the message (at the backend first when `remote`) with its file rows, and toasts
    // the outcome. The files themselves stay.
    Future<bool> deleteMsg(bool remote, const QString& msgId);

    // Stores a message pulled from the history: a text as it is; a file message (unless this
    // device sent it) with a row per file in the save folder, downloaded by itself or not.
    Future<Status> handleReceiveMsg(const CloudMsgData& message, bool autoDownload, bool atHead, qint64 userId);
    // Sends a text to `receiverDid` through the backend's relay, stored first as sending.
    Future<Status> sendTxtMessage(const QString& receiverDid, const QString& senderDid, const QString& text);

    // Forgets every conversation in memory (at sign-out).
    void clear();

private:
    struct ReceivedFiles;

    Future<Resp> loadMsgList(const QString& conversationKey, std::optional<qint64> syncTimestamp, bool loadNewest,
                             bool autoDownload);
    void addDownloads(std::shared_ptr<ReceivedFiles> received, std::size_t index);
    void setList(const QString& conversationKey, CloudMsgList list);
    qint64 userId() const;

    LocalMsgDao messages_;
    LocalFileMsgDao files_;
    KvoApi& api_;
    CloudFileStore& fileStore_;
    CloudMsgStoreServices services_;
    Logger log_{QStringLiteral("ImMsgProvider")};
};

}  // namespace qm
