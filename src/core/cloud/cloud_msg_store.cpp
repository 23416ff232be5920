/*
 * Keeps the cloud conversations in memory as shared, read-only lists, newest first, and writes
 * each saved or deleted message through to the local table. A pull reads a local page first and
 * asks the backend afterwards; a received message enters through handleReceiveMsg, which sends its
 * files through the file store before saveMsg stores it. A change copies the list, edits the copy
 * and publishes a new state, so a list once handed out is not edited in place. Database and
 * network steps are chained futures, and the promise given to the caller is set by the last step
 * that runs.
 */
#include "core/cloud/cloud_msg_store.h"

#include "core/account/user_provider.h"
#include "core/backend/kvo_api.h"
#include "core/cloud/cloud_file_paths.h"
#include "core/cloud/cloud_file_store.h"
#include "core/cloud/im_msg_handler.h"
#include "core/foundation/peer_text.h"
#include "core/i18n/translations.h"
#include "core/lan/conversation_key.h"
#include "core/lan/msg_file_data.h"

#include <QDateTime>
#include <QUuid>

#include <limits>

namespace qm {
namespace {

// The pulled-message and text-send operations log as the messaging layer does.
const Logger imLog(QStringLiteral("im-provider"));

// getMsgList returns a reference, so an unknown conversation needs a list that outlives the call.
const CloudMsgList& emptyList() {
    static const CloudMsgList empty;
    return empty;
}

// The user id is the caller's, not the row's. The result has the same form as the entries saveMsg
// adds, so one list can hold both.
LocalMsgDataTbCompanion messageCompanionOf(const LocalMsgDataTbData& row, qint64 userId) {
    LocalMsgDataTbCompanion message;
    message.msgId = row.msgId;
    message.msgType = row.msgType;
    message.sourceType = row.sourceType;
    message.msgData = row.msgData;
    message.senderDeviceId = row.senderDeviceId;
    message.receiverDeviceId = row.receiverDeviceId;
    message.chatSearchKey = row.chatSearchKey;
    message.timestamp = row.timestamp;
    message.userId = userId;
    message.status = row.status;
    return message;
}

// A message without a timestamp gives no bound, which loadMsgList treats like an empty
// conversation.
std::optional<qint64> timestampOf(const LocalMsgDataTbCompanion& message) {
    if (!message.timestamp) return std::nullopt;
    return message.timestamp->toMSecsSinceEpoch();
}

Status storedStatusOf(const Result<qint64>& stored) { return stored ? Status() : Status(stored.error()); }

}  // namespace

// The progress of one received file message while addDownloads walks its files. The pending
// callbacks share ownership, so it lives until the last of them is done. `files` stays as
// received; `saved` grows by one entry per file, with the path used on this device.
struct CloudMsgStore::ReceivedFiles {
    CloudMsgData message;
    std::vector<MsgFileData> files;
    std::vector<MsgFileData> saved;
    bool autoDownload = false;
    bool atHead = false;
    qint64 userId = 0;
    Promise<Status> promise;
};

// The backend interface and the file store are held by reference and must outlive this object.
// Both tables are reached through the same database.
CloudMsgStore::CloudMsgStore(AppDatabase& database, KvoApi& api, CloudFileStore& files, CloudMsgStoreServices services,
                             QObject* parent)
    : Notifier<CloudMsgLists>(CloudMsgLists{}, parent),
      messages_(database),
      files_(database),
      api_(api),
      fileStore_(files),
      services_(std::move(services)) {}

qint64 CloudMsgStore::userId() const { return services_.user ? services_.user->getUserId() : 0; }

// The reference points into the current state and may dangle once that key's list is replaced.
// Copy the list, or take what is needed from it, before a call that may change the state.
const CloudMsgList& CloudMsgStore::getMsgList(const QString& conversationKey) const {
    const auto found = state().byKey.find(conversationKey);
    return found == state().byKey.end() ? emptyList() : *found->second;
}

// The pointer is valid only as long as the list from getMsgList; a later saveMsg for the same
// conversation replaces that list.
const LocalMsgDataTbCompanion* CloudMsgStore::getMsg(const QString& conversationKey, const QString& msgId) const {
    for (const LocalMsgDataTbCompanion& message : getMsgList(conversationKey)) {
        if (message.msgId == msgId) return &message;
    }
    return nullptr;
}

// Copying the state copies only pointers to the lists. The key gets a newly allocated list, so the
// new state compares unequal even when the messages are the same.
void CloudMsgStore::setList(const QString& conversationKey, CloudMsgList list) {
    CloudMsgLists next = state();
    next.byKey[conversationKey] = std::make_shared<const CloudMsgList>(std::move(list));
    setState(std::move(next));
}

Future<bool> CloudMsgStore::pureExistMsg(const QString& msgId) const {
    auto [future, promise] = Future<bool>::make();
    // `then` needs a non-const context object, hence the cast; the callback itself changes nothing
    // in the store.
    messages_.getByMsgId(msgId).then(const_cast<CloudMsgStore*>(this),
                                     [promise](const Result<std::optional<LocalMsgDataTbData>>& row) {
                                         // A failed query reads as false, just like a message that
                                         // is not there.
                                         promise.set(row && row->has_value());
                                     });
    return future;
}

// Memory changes before the database is written, so the message shows at once and stays in memory
// even if the write fails. The future reports the database result only.
Future<Status> CloudMsgStore::saveMsg(qint64 userId, const CloudMsgData& message, bool atHead, int status) {
    CloudMsgList list = getMsgList(message.chatSearchKey);
    const auto existing = std::find_if(list.begin(), list.end(),
                                       [&message](const LocalMsgDataTbCompanion& entry) { return entry.msgId == message.msgId; });
    if (existing == list.end()) {
        LocalMsgDataTbCompanion row = message.toLocalMsg(userId, status);
        if (atHead) list.insert(list.begin(), std::move(row));
        else list.push_back(std::move(row));
    } else {
        // Only the status changes, and the message moves to the head whatever `atHead` says.
        LocalMsgDataTbCompanion entry = *existing;
        entry.status = status;
        // Erasing invalidates `existing`, so the entry had to be copied out before this step.
        list.erase(existing);
        list.insert(list.begin(), std::move(entry));
    }
    setList(message.chatSearchKey, std::move(list));
    auto [future, promise] = Future<Status>::make();
    messages_.saveCloudMsg(userId, message, status).then(this, [promise](const Result<qint64>& stored) {
        promise.set(storedStatusOf(stored));
    });
    return future;
}

Future<int> CloudMsgStore::loadLocalMsgList(const QString& conversationKey, bool refresh, qint64 userId) {
    // The number of messages in memory serves as the offset: with 20 loaded, the next page starts
    // after the first 20 rows.
    const auto offset = refresh ? 0 : static_cast<qint64>(getMsgList(conversationKey).size());
    auto [future, promise] = Future<int>::make();
    messages_.getList(conversationKey, offset, userId)
        .then(this, [this, promise, conversationKey, refresh, userId](const Result<std::vector<LocalMsgDataTbData>>& page) {
            if (!page) log_.info(QStringLiteral("getList error"), page.error().message);
            const std::vector<LocalMsgDataTbData> rows = page ? page.value() : std::vector<LocalMsgDataTbData>{};
            // The list is fetched again here because messages may have been saved while the query
            // ran. A failed read continues as an empty page and gives 0 to the caller.
            CloudMsgList list = refresh ? CloudMsgList{} : getMsgList(conversationKey);
            log_.info(QStringLiteral("加载到%1条数据").arg(rows.size()));
            QStringList fileMessages;
            for (const LocalMsgDataTbData& row : rows) {
                list.push_back(messageCompanionOf(row, userId));
                if (row.msgType == imkind::kFiles) fileMessages << row.msgId;
            }
            // Not waited for: the list is published whether or not the file rows are in memory
            // yet.
            fileStore_.loadLocalFiles(fileMessages);
            setList(conversationKey, std::move(list));
            // This is the size of the page, not of the whole list; loadMsgList takes 0 as the sign
            // that no older local rows are left.
            promise.set(static_cast<int>(rows.size()));
        });
    return future;
}

Future<Resp> CloudMsgStore::refreshCloudMsgList(const QString& conversationKey, bool autoDownload) {
    const CloudMsgList& list = getMsgList(conversationKey);
    // The front message is the newest known one. Its timestamp is read out before the call because
    // the local reload replaces the list.
    return loadMsgList(conversationKey, list.empty() ? std::nullopt : timestampOf(list.front()), true, autoDownload);
}

Future<Status> CloudMsgStore::pullConversation(const QString& conversationKey, bool autoDownload) {
    auto [future, promise] = Future<Status>::make();
    refreshCloudMsgList(conversationKey, autoDownload).then(this, [promise](const Resp& pulled) {
        promise.set(pulled.isSuccess() ? Status() : Status(Error{pulled.msg}));
    });
    return future;
}

Future<Resp> CloudMsgStore::loadMoreCloudMsgList(const QString& conversationKey) {
    const CloudMsgList& list = getMsgList(conversationKey);
    // The back message is the oldest in memory, so its timestamp is the upper bound for the
    // backend's next page.
    return loadMsgList(conversationKey, list.empty() ? std::nullopt : timestampOf(list.back()), false, true);
}

Future<Resp> CloudMsgStore::loadMsgList(const QString& conversationKey, std::optional<qint64> syncTimestamp,
                                        bool loadNewest, bool autoDownload) {
    // Signed out, the call is answered at once and neither the local table nor the backend is
    // asked.
    if (!services_.user || !services_.user->isLogined()) return ready(Resp{0, t().cloudMessages.signInFirst(), {}});
    const qint64 user = userId();
    auto [future, promise] = Future<Resp>::make();
    loadLocalMsgList(conversationKey, loadNewest, user)
        .then(this, [this, promise, conversationKey, syncTimestamp, loadNewest, autoDownload](int read) {
            // Older messages found locally end the call: a page of 10 rows is answered from the
            // table, and only 0 rows lead to the backend. A pull for newer messages goes on
            // regardless, as local rows cannot show what the backend has gained.
            if (!loadNewest && read > 0) {
                return promise.set(Resp{0, t().cloudMessages.loadedLocal(read), {}});
            }
            // Without a known message the backend is asked without a bound: from the start for
            // newer messages, from the end for older ones.
            const qint64 bound = syncTimestamp.value_or(loadNewest ? 0 : std::numeric_limits<qint64>::max());
            api_.getMsgList(autoDownload, conversationKey, loadNewest, bound).then(this, [promise](const Resp& pulled) {
                promise.set(pulled);
            });
        });
    return future;
}

std::optional<QString> CloudMsgStore::getFirstMsgInfo(const QString& conversationKey) const {
    const CloudMsgList& list = getMsgList(conversationKey);
    if (list.empty()) return std::nullopt;
    const LocalMsgDataTbCompanion& newest = list.front();
    const QString payload = newest.msgData.value_or(QString());
    // A message without a type is previewed as text.
    if (newest.msgType.value_or(imkind::kText) != imkind::kText) {
        const Result<FileMsgReqBody> files = FileMsgReqBody::fromJsonText(payload);
        if (!files || files->files.empty()) {
            log_.info(t().general.getFirstMessageException(),
                      files ? QStringLiteral("the file message has no files") : files.error().message);
            // An unreadable file message gives an empty line, which callers can tell from the
            // missing value of an empty conversation.
            return QString();
        }
        const qsizetype count = static_cast<qsizetype>(files->files.size());
        // The first file decides the wording for all of them, and a missing flag counts as an
        // upload. Received files carry false, set in addDownloads.
        return files->files.front().isUpload.value_or(true) ? t().general.uploadFiles(count) : t().general.downloadFiles(count);
    }
    // The limit counts UTF-16 units. If an emoji takes units 49 and 50, counted from 0, the cut
    // keeps only its first half, and dropping that leaves 49 units.
    QString preview = payload.left(50);
    // A character outside the basic plane is never cut in half.
    if (preview.size() == 50 && preview.back().isHighSurrogate()) preview.chop(1);
    preview.replace(u'\n', u' ');
    preview.replace(u'\r', u' ');
    return preview;
}

// The order is backend, message row, file rows, memory. A refusal by the backend stops before
// anything local is touched, and memory keeps the message unless both local deletions succeed.
Future<bool> CloudMsgStore::deleteMsg(bool remote, const QString& msgId) {
    auto [future, promise] = Future<bool>::make();
    const auto toast = [this](const QString& text) {
        if (services_.showToast) services_.showToast(text);
    };
    const auto deleteLocally = [this, promise, msgId, toast] {
        messages_.deleteByMsgId(msgId).then(this, [this, promise, msgId, toast](const Result<int>& deleted) {
            // The file rows are deleted even if deleting the message row failed. Both results are
            // judged together afterwards, and the message row's error is the one shown first.
            files_.deleteAllByMsgId(msgId).then(this, [this, promise, msgId, toast, deleted](const Result<int>& filesDeleted) {
                if (!deleted || !filesDeleted) {
                    const QString error = !deleted ? deleted.error().message : filesDeleted.error().message;
                    toast(t().cloudMessages.deleteError(error));
                    log_.warning(QStringLiteral("删除消息失败，出现异常"), peerText(error));
                    return promise.set(false);
                }
                CloudMsgLists next = state();
                for (auto& [key, list] : next.byKey) {
                    const auto found = std::find_if(list->begin(), list->end(),
                                                    [&msgId](const LocalMsgDataTbCompanion& m) { return m.msgId == msgId; });
                    if (found == list->end()) continue;
                    // The shared list is const, so the message is removed from a copy, which then
                    // takes the list's place under its key.
                    CloudMsgList kept = *list;
                    kept.erase(kept.begin() + (found - list->begin()));
                    list = std::make_shared<const CloudMsgList>(std::move(kept));
                    break;
                }
                setState(std::move(next));
                toast(t().cloudMessages.deleted());
                promise.set(true);
            });
        });
    };
    if (!remote) {
        deleteLocally();
        return future;
    }
    api_.deleteMsg(msgId).then(this, [promise, toast, deleteLocally](const Resp& answer) {
        if (!answer.isSuccess()) {
            toast(t().cloudMessages.deleteFailed(answer.msg));
            return promise.set(false);
        }
        deleteLocally();
    });
    return future;
}

// Texts are stored with status 1 straight away. A file message whose body cannot be read is
// returned as an error and not stored; this check comes before the test for the device's own
// messages.
Future<Status> CloudMsgStore::handleReceiveMsg(const CloudMsgData& message, bool autoDownload, bool atHead, qint64 userId) {
    if (message.msgType == imkind::kText) return saveMsg(userId, message, atHead, 1);
    const Result<FileMsgReqBody> files = FileMsgReqBody::fromJsonText(message.msgData);
    if (!files) {
        imLog.warning(QStringLiteral("handle msg error"), peerText(files.error().message));
        return ready(Status(files.error()));
    }
    const QString saveDir = services_.saveDir ? services_.saveDir() : QString();
    imLog.info(QStringLiteral("保存的目录：") + saveDir);
    // This device stored its own file messages and their rows when it sent them.
    if (services_.ownDid && message.senderDeviceId == services_.ownDid()) return ready(Status());
    auto [future, promise] = Future<Status>::make();
    auto received = std::make_shared<ReceivedFiles>(
        ReceivedFiles{message, files->files, {}, autoDownload, atHead, userId, promise});
    addDownloads(std::move(received), 0);
    return future;
}

// One file after the other, each waited for, then the message with the files as stored.
void CloudMsgStore::addDownloads(std::shared_ptr<ReceivedFiles> received, std::size_t index) {
    // Each callback calls this again with the next index, so two files run as 0, 1, and then index
    // 2 falls through to saving the message. A message without files is saved at once.
    if (index < received->files.size()) {
        MsgFileData file = received->files[index];
        file.isUpload = false;
        const QString saveDir = services_.saveDir ? services_.saveDir() : QString();
        // Neither the sender's path nor a name or id that cannot name a file here is kept.
        const Result<QString> local = receivedFilePath(saveDir, file);
        file.fileLocalPath = local ? std::optional<QString>(local.value()) : std::nullopt;
        // Recorded before the outcome is known, so the stored message lists a file even when
        // adding its row fails.
        received->saved.push_back(file);
        // Without force, a file over the automatic limit waits for a manual download. An error is
        // logged and the next file still gets its turn.
        fileStore_.addDownloadFileMsg(file, false, received->autoDownload).then(this, [this, received, index](const Status& added) {
            if (!added) imLog.warning(QStringLiteral("handle msg error"), peerText(added.error().message));
            addDownloads(received, index + 1);
        });
        return;
    }
    CloudMsgData stored = received->message;
    // The stored body is rebuilt from `saved`, so it holds this device's paths instead of those in
    // the received message.
    stored.msgData = FileMsgReqBody{received->saved}.toJsonText();
    saveMsg(received->userId, stored, received->atHead, 1).then(this, [received](const Status& saved) {
        received->promise.set(saved);
    });
}

Future<Status> CloudMsgStore::sendTxtMessage(const QString& receiverDid, const QString& senderDid, const QString& text) {
    // The limit applies to encoded bytes, not characters: 4000 Chinese characters at 3 bytes each
    // make 12000 and are refused.
    if (text.toUtf8().size() > kMaxTextBytes) {
        if (services_.showToast) services_.showToast(t().cloudMessages.textTooLong());
        return ready(Status(Error{QStringLiteral("the text is longer than %1 bytes").arg(kMaxTextBytes)}));
    }
    CloudMsgData local{QUuid::createUuid().toString(QUuid::WithoutBraces),
                       imkind::kText,
                       0,
                       text,
                       QDateTime::currentDateTime(),
                       senderDid,
                       receiverDid,
                       generateConversationKey(senderDid, receiverDid)};
    CloudMsgData wire = local;
    // Only the copy for the backend carries Base64; the one kept here stays plain, so previews can
    // read it directly.
    wire.msgData = QString::fromLatin1(text.toUtf8().toBase64());
    // Read once, so both saves go to the same user even if the sign-in changes while the message
    // is under way.
    const qint64 user = userId();
    auto [future, promise] = Future<Status>::make();
    // Status 0 marks the message as sending. The result of this first save is ignored, and the
    // message is sent even if it could not be stored.
    saveMsg(user, local, true, 0).then(this, [this, promise, local, wire, user](const Status&) {
        api_.sendMsgToFileHelper(wire).then(this, [this, promise, local, user](const Resp& answer) {
            if (answer.isSuccess()) imLog.info(QStringLiteral("消息发送成功"));
            // The failure mark alone would not say that nothing here can send through the cloud.
            else if (services_.backendConfigured && !services_.backendConfigured() && services_.showToast)
                services_.showToast(t().cloudMessages.noBackend());
            // The same message id makes this an update of the entry in memory: its status goes
            // from 0 to 1, or to -1 on failure, and it moves to the head again. A send error takes
            // precedence over the result of this save.
            saveMsg(user, local, true, answer.isSuccess() ? 1 : -1).then(this, [promise, answer](const Status& saved) {
                promise.set(answer.isSuccess() ? saved : Status(Error{answer.msg}));
            });
        });
    });
    return future;
}

// Only memory is emptied; the rows in the local table stay and can be loaded again.
void CloudMsgStore::clear() { setState(CloudMsgLists{}); }

}  // namespace qm
