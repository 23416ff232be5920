#include "core/lan/receive_records.h"

#include "core/account/user_provider.h"
#include "core/foundation/app_thread.h"
#include "core/foundation/logger.h"
#include "core/foundation/random_id.h"
#include "core/lan/cloud_record_stores.h"
#include "core/lan/conversation_key.h"
#include "core/lan/receive_history_notifier.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>

namespace qm {
namespace {

const Logger receiveRecordsLog(QStringLiteral("ReceiveController"));

}  // namespace

void ReceiveRecords::recordFile(const ReceivingFile& file, const QString& path, const Device& sender,
                                const QString& recordId, std::function<void(Status)> done) {
    QM_ASSERT_APP_THREAD();
    // The history row gets an id of this device's own; the sender's file id only serves the protocol.
    ReceiveHistoryEntry entry;
    entry.id = recordId;
    entry.fileName = file.desiredName.value_or(file.file.fileName);
    entry.fileType = file.file.fileType;
    entry.path = path;
    entry.fileSize = file.file.size;
    entry.senderAlias = sender.alias;
    entry.senderDeviceId = sender.did;
    entry.timestamp = clock_.now();
    // The history outlives a stopped server: the answer reaches `done` only while its owner is there.
    services_.receiveHistory->addEntry(entry, [owner = QPointer<QObject>(context_), done = std::move(done)](Status recorded) {
        if (owner) done(recorded);
    });
}

void ReceiveRecords::recordSession(const ReceiveSessionState& session) {
    QM_ASSERT_APP_THREAD();
    if (!services_.user || !services_.user->isLogined() || !services_.fileMessages || !services_.messages) return;
    const QString ownDid = services_.deviceInfo().deviceId;
    if (ownDid.isEmpty()) return receiveRecordsLog.info(QStringLiteral("save local msg error :this device has no id"));
    const QString msgId = newRandomId();
    FileMsgReqBody body;
    for (const auto& [id, file] : session.files) {
        MsgFileData data;
        data.fileId = newRandomId();  // an id of this device's own, not the sender's
        data.msgId = msgId;
        data.fileName = file.file.fileName;
        data.fileType = MsgFileData::fileTypeCode(file.file.fileType);
        data.fileSize = file.file.size;
        data.isUpload = false;
        data.fileLocalPath = file.path;
        body.files.push_back(data);
    }
    CloudMsgData message;
    message.msgId = msgId;
    message.msgType = 1;
    message.sourceType = 1;
    message.msgData = body.toJsonText();
    message.timestamp = QDateTime::currentDateTime();
    message.senderDeviceId = session.sender.did.value_or(QString());
    message.receiverDeviceId = ownDid;
    message.chatSearchKey = generateConversationKey(message.senderDeviceId, ownDid);
    saveCloudRows(std::make_shared<const std::vector<MsgFileData>>(std::move(body.files)), 0, message,
                  services_.user->getUserId());
}

// One row after the other, then the message; each step holds what the next needs, and nothing
// holds itself, so a step that never comes back leaves nothing behind.
void ReceiveRecords::saveCloudRows(std::shared_ptr<const std::vector<MsgFileData>> files, std::size_t index,
                                   const CloudMsgData& message, qint64 userId) {
    if (index == files->size()) {
        services_.messages->saveMsg(userId, message, true, 1).then(context_, [](Status saved) {
            if (!saved) receiveRecordsLog.info(QStringLiteral("save local msg error :") + saved.error().message);
        });
        return;
    }
    services_.fileMessages->saveParcelnetFileMsg(files->at(index)).then(context_, [this, files, index, message, userId](Status) {
        saveCloudRows(files, index + 1, message, userId);
    });
}

}  // namespace qm
