/*
 * Takes in messages, pages through their history, deletes them and records storage reports, all
 * through the shared store_. A sent message is checked and its sender device looked up; for a file
 * message each file also gets a new object key and a presigned PUT address before the message is
 * stored and its receivers are notified. History reads the stored objects back and signs GET
 * addresses for them on each pull. Deletion signs DELETE addresses, hands them to objectRemover_
 * and drops the message only in the callback, once the removal has succeeded.
 */
#include "standin/backend_service.h"

#include "core/db/db_error.h"
#include "core/foundation/logger.h"
#include "core/lan/msg_file_data.h"

#include <QSet>

namespace qm::standin {
namespace {

const Logger routesMessagesLog(QStringLiteral("backend"));

// The msgType whose msgData is a file list. Messages of other types are stored and given out with
// their msgData as it came.
constexpr qint64 kFileMessage = 1;
constexpr int kDefaultPageSize = 10;
// A larger pageSize is refused, not cut down. The error text of the page route repeats this
// number, so change both together.
constexpr int kLargestPage = 100;

// The file list a file message carries, Base64 of its JSON text.
Result<FileMsgReqBody> fileList(const QString& msgData) {
    // Without this option Qt skips invalid characters, and the JSON parser would get shifted bytes
    // instead of a clear error here.
    const auto decoded = QByteArray::fromBase64Encoding(msgData.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return Error{QStringLiteral("msgData is not Base64")};
    const Result<OrderedJson> json = parseJsonObject(decoded.decoded);
    if (!json.ok()) return Error{QStringLiteral("msgData is not a file list: ") + json.error().message};
    return FileMsgReqBody::fromJson(*json);
}

// The reverse of the decoding in fileList, so that a list rewritten by historyItem goes out in the
// form in which it was sent in.
QString base64Text(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

// The object `key` at the place `config` names now, which stays the object's for good.
StoredObject objectAt(const StorageAccessConfig& config, const QString& fileId, const QString& key) {
    // Address, bucket, region and path style are copied, so a later change of the configuration
    // does not move objects already handed out. The access and secret keys are not copied: the
    // object carries only the id of the configuration that holds them. An unset value becomes an
    // empty string.
    return StoredObject{fileId,
                        key,
                        config.id,
                        config.serverUrl.value_or(QString()),
                        config.bucketName.value_or(QString()),
                        config.region.value_or(QString()),
                        config.pathStyle};
}

}  // namespace

// The devices a message is for: the one it names, or every other device of the user for "all".
QStringList BackendService::receiversOf(qint64 userId, const MessageRow& message) {
    // A named receiver is passed on as given; the filter below applies to "all" only.
    if (message.receiverDeviceId != QStringLiteral("all")) return {message.receiverDeviceId};
    QStringList receivers;
    for (const DeviceRow& row : store_.devices(userId)) {
        // With devices A (the sender), B (valid) and C (not valid), "all" gives just B. The sender
        // is left out because it has the message already.
        if (row.valid && row.device.did != message.senderDeviceId) receivers << row.device.did;
    }
    return receivers;
}

void BackendService::addMessageRoutes(HttpRouter& router) {
    // Handlers given to addRoute return their answer. The delete route below uses addDeferredRoute
    // instead, because its answer comes from a callback.
    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/msg/send-msg-to-file-helper"), [this](const Call& call) {
        JsonFields f(call.body, QStringLiteral("CloudMsgData"));
        MessageRow message{f.requiredText("msgId"),          f.requiredInt("msgType"),
                           f.requiredText("msgData"),        f.requiredInt("timestamp"),
                           f.requiredText("senderDeviceId"), f.requiredText("receiverDeviceId"),
                           f.requiredText("chatSearchKey")};
        // The fields are read first and judged together here, so nothing in message may be used
        // above this check.
        if (f.failed()) return badRequest(f.error().message);
        if (message.msgId.isEmpty()) return badRequest(QStringLiteral("msgId is empty"));
        // Every device of the user trusts the stored sender: it must be one of the caller's.
        const std::optional<DeviceRow> sender = store_.device(call.userId, message.senderDeviceId.trimmed());
        if (!sender || !sender->valid) {
            return envelope(Code::notFound, QStringLiteral("the sender device %1 is not a signed-in device of this account")
                                                .arg(message.senderDeviceId));
        }
        // A msgId this user has already used ends here, before anything is written, so a client
        // that sends again neither stores nor announces the message twice.
        if (store_.messageExists(call.userId, message.msgId)) {
            return envelope(Code::conflict, QStringLiteral("message %1 was sent already").arg(message.msgId));
        }
        if (message.msgType != kFileMessage) {
            // No files means no objects to keep, hence the empty list. The message is stored
            // before the devices are told, so that one which pulls its history at once finds it.
            store_.addMessage(call.userId, message, {});
            notifyDevices(call.userId, receiversOf(call.userId, message), message);
            return success(OrderedJson::object());
        }

        const Result<FileMsgReqBody> files = fileList(message.msgData);
        if (!files.ok()) return badRequest(files.error().message);
        // Only file messages need a store. A user who has chosen no configuration and one whose
        // chosen id is not found both get storageNotConfigured.
        const std::optional<qint64> configId = store_.userConfig(call.userId).storageAccessConfigId;
        const std::optional<StorageAccessConfig> config = configId ? store_.storageConfig(call.userId, *configId) : std::nullopt;
        if (!config) return envelope(Code::storageNotConfigured, QStringLiteral("storage access is not configured"));
        // Objects and addresses are gathered here first and stored after the loop, so a bad file
        // in the middle of the list leaves no half-stored message.
        std::vector<StoredObject> objects;
        OrderedJson uploadAddresses = OrderedJson::object();
        QSet<QString> fileIds;
        for (const MsgFileData& file : files->files) {
            // The answer is keyed by file id, and historyItem finds objects by it too. With ids a,
            // b, a the third file would overwrite the upload address of the first.
            if (file.fileId.isEmpty() || fileIds.contains(file.fileId)) {
                return badRequest(QStringLiteral("every file needs an id of its own"));
            }
            fileIds.insert(file.fileId);
            // The object's name is the stand-in's own: a file name never becomes a key.
            const StoredObject object =
                objectAt(*config, file.fileId, QStringLiteral("u%1/%2").arg(call.userId).arg(randomHex(16)));
            // For user 7 the key is "u7/" followed by random hex. One failed signing fails the
            // whole message, since a file without an address could not be uploaded.
            const Result<QString> put = presign(call.userId, object, QStringLiteral("PUT"));
            if (!put.ok()) return envelope(Code::storageNotConfigured, put.error().message);
            uploadAddresses[toJsonText(file.fileId)] = toJsonText(*put);
            objects.push_back(object);
        }
        // The objects are stored with the message because historyItem and the delete route sign
        // their later addresses from them.
        store_.addMessage(call.userId, message, objects);
        notifyDevices(call.userId, receiversOf(call.userId, message), message);
        return success(OrderedJson{{"filePresignedUrlMap", uploadAddresses}});
    });

    addRoute(router, QStringLiteral("GET"), QStringLiteral("/app-api/kvo/msg-history/page"), [this](const Call& call) {
        const HttpRequest& r = call.request;
        const QString chatSearchKey = r.queryValue(QStringLiteral("chatSearchKey")).value_or(QString());
        bool validSync = false;
        // A missing value becomes an empty string, which is no number. validSync is needed because
        // the 0 returned then could also be a real timestamp.
        const qint64 syncTimestamp = r.queryValue(QStringLiteral("syncTimestamp")).value_or(QString()).toLongLong(&validSync);
        // Without a pageSize it is 10. Text that is no number turns into 0 and fails the range
        // check below.
        const int pageSize = r.queryValue(QStringLiteral("pageSize")).value_or(QString::number(kDefaultPageSize)).toInt();
        const QString loadNewest = r.queryValue(QStringLiteral("loadNewest")).value_or(QString());
        // loadNewest has to be spelt out, so that a missing or mistyped value is not taken for
        // false.
        if (chatSearchKey.isEmpty() || !validSync || pageSize < 1 || pageSize > kLargestPage ||
            (loadNewest != QStringLiteral("true") && loadNewest != QStringLiteral("false"))) {
            return badRequest(QStringLiteral("chatSearchKey, syncTimestamp, pageSize (1 to 100) and loadNewest are needed"));
        }
        OrderedJson list = OrderedJson::array();
        for (const MessageRow& message : store_.messagePage(call.userId, chatSearchKey, syncTimestamp,
                                                            loadNewest == QStringLiteral("true"), pageSize)) {
            list.push_back(historyItem(call.userId, message));
        }
        // This is the length of the list returned here. It is read before the move below, after
        // which list can no longer be counted.
        const auto total = static_cast<qint64>(list.size());
        return success(OrderedJson{{"list", std::move(list)}, {"total", total}});
    });

    // A message goes with its files: their objects are removed from the store first, so that no
    // download address given out for them works any longer. While the store refuses, the message stays.
    addDeferredRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/msg-history/delete"),
                     [this](const Call& call, const Respond& respond) {
        JsonFields f(call.body, QStringLiteral("msg-history/delete"));
        const QString msgId = f.requiredText("msgId");
        if (f.failed()) return respond(badRequest(f.error().message));
        // An unknown message ends here, before any object is touched.
        if (!store_.messageExists(call.userId, msgId)) return respond(notFound(QStringLiteral("the message")));
        QStringList deleteAddresses;
        for (const StoredObject& object : store_.storedObjects(call.userId, msgId)) {
            const Result<QString> address = presign(call.userId, object, QStringLiteral("DELETE"));
            if (address.ok()) {
                deleteAddresses << *address;
            } else {
                // A file whose address cannot be signed is logged and skipped, and the deletion
                // goes on. Stopping here would make such a message impossible to delete.
                routesMessagesLog.warning(QStringLiteral("file %1 of message %2 cannot be removed from its store").arg(object.fileId, msgId),
                                          address.error().message);
            }
        }
        // The callback may run after this handler has returned, when call may be gone. It
        // therefore holds its own copies of the user id, msgId and respond.
        const qint64 userId = call.userId;
        objectRemover_.remove(deleteAddresses, [this, userId, msgId, respond](const Status& removed) {
            // The message keeps its stored objects too, so the client can simply ask for the same
            // deletion again.
            if (!removed) {
                routesMessagesLog.warning(QStringLiteral("message %1 is kept").arg(msgId), removed.error().message);
                return respond(envelope(Code::storageFailed, removed.error().message));
            }
            // This code is run by objectRemover_ and not by the handler itself, so a DbError is
            // turned into an answer here; otherwise the client might wait for one in vain.
            try {
                // The message existed when the request came in, but another request may have
                // deleted it while the objects were being removed.
                if (!store_.deleteMessage(userId, msgId)) return respond(notFound(QStringLiteral("the message")));
                respond(success(true));
            } catch (const DbError& error) {
                routesMessagesLog.severe(QStringLiteral("message %1 cannot be deleted").arg(msgId), error.message());
                respond(envelope(Code::internalError, QStringLiteral("the backend's store failed")));
            }
        });
    });

    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/storage-usage/create"), [this](const Call& call) {
        JsonFields f(call.body, QStringLiteral("storage-usage"));
        const QString msgId = f.requiredText("msgId");
        const QString fileId = f.requiredText("fileId");
        const qint64 byteSize = f.requiredInt("byteSize");
        // False is a valid report as well: it is recorded like a true one, together with its text.
        const bool succeeded = f.requiredBool("success");
        const QString text = f.requiredText("message");
        if (f.failed()) return badRequest(f.error().message);
        if (byteSize < 0) return badRequest(QStringLiteral("byteSize is negative"));
        store_.addStorageReport(call.userId, msgId, fileId, byteSize, succeeded, text);
        return success(true);
    });
}

// Builds the JSON of one message for the history page. The addresses are put into a decoded copy
// of msgData, and the stored message stays unchanged. A file list that cannot be decoded goes out
// as it was stored, so one such message does not fail the whole page.
OrderedJson BackendService::historyItem(qint64 userId, const MessageRow& message) {
    QString msgData = message.msgData;
    if (message.msgType == kFileMessage) {
        if (Result<FileMsgReqBody> files = fileList(message.msgData); files.ok()) {
            // Each pull gets fresh download addresses; the upload addresses are the sender's only.
            const std::vector<StoredObject> objects = store_.storedObjects(userId, message.msgId);
            for (MsgFileData& file : files.value().files) {
                // Addresses that came with the stored list are cleared first. A file without a
                // matching object, or whose signing fails, then goes out with no address instead
                // of a stale one.
                file.putUrl.reset();
                file.getUrl.reset();
                for (const StoredObject& object : objects) {
                    if (object.fileId != file.fileId) continue;
                    if (const Result<QString> get = presign(userId, object, QStringLiteral("GET")); get.ok()) {
                        file.getUrl = *get;
                    } else {
                        routesMessagesLog.warning(QStringLiteral("no download address for file ") + file.fileId, get.error().message);
                    }
                }
            }
            msgData = base64Text(files->toJsonText());
        }
    }
    return OrderedJson{{"msgId", toJsonText(message.msgId)},
                       {"msgType", message.msgType},
                       {"msgData", toJsonText(msgData)},
                       {"createTime", message.createTime},
                       {"senderDeviceId", toJsonText(message.senderDeviceId)},
                       {"receiverDeviceId", toJsonText(message.receiverDeviceId)},
                       {"chatSearchKey", toJsonText(message.chatSearchKey)}};
}

}  // namespace qm::standin
