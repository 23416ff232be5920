/*
 * Sends messages to the file helper, reports storage use, deletes messages and pulls the message
 * history into the local store. The two relayed calls share one path that logs the answer, may
 * open a screen and show a toast, and only then completes the future. A history pull settles
 * storage permission, fetches one page, then walks its items in asynchronous steps that share one
 * MsgListPull through a shared pointer. A call that fails on the client side gives a Resp with
 * code -1, while a backend refusal keeps its own code.
 */
#include "core/backend/kvo_api.h"
#include "core/backend/kvo_api_requests.h"
#include "core/foundation/format_utils.h"
#include "core/foundation/peer_text.h"
#include "core/i18n/translations.h"

namespace qm {

// One history pull while its items are stored one after another.
struct MsgListPull {
    // Set once, by whichever step ends the pull.
    Promise<Resp> promise;
    Resp resp;
    bool autoDownload = false;
    bool loadNewest = false;
    QString chatSearchKey;
    // Read once after the page arrives, so that a change of sign-in during the pull cannot split
    // its items between two users.
    qint64 userId = 0;
    OrderedJson items;
    // Counts only the items handleReceiveMsg accepted; known, unreadable and failed ones are left
    // out.
    int stored = 0;
};

namespace {

using kvo::withBody;
using kvo::withoutBody;

// A missing key, a null and a value of another type all read as empty text, so these optional
// fields cannot make an item unreadable.
QString textOrEmpty(const OrderedJson& item, const char* key) {
    const auto value = item.find(key);
    return value != item.end() && value->is_string() ? fromJsonText(*value) : QString();
}

// A history item as a message with its payload decoded to the plain text.
Result<CloudMsgData> readHistoryItem(const OrderedJson& item) {
    JsonFields f(item, QStringLiteral("history item"));
    const QString msgId = f.requiredText("msgId");
    const qint64 msgType = f.requiredInt("msgType");
    const QString encoded = f.requiredText("msgData");
    const qint64 createTime = f.requiredInt("createTime");
    // The four required fields are checked together here, before any of them is used.
    if (f.failed()) return f.error();
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The decoder accepts text without its padding, so the length is checked as well: "YWI=" has 4
    // characters and passes, "YWI" has 3 and is refused.
    if (!decoded || encoded.size() % 4 != 0) {
        return Error{QStringLiteral("the payload of message %1 is not Base64").arg(msgId)};
    }
    return CloudMsgData{msgId,
                        msgType,
                        0,
                        QString::fromUtf8(*decoded),
                        FormatUtils::timeStampFromJson(createTime),
                        textOrEmpty(item, "senderDeviceId"),
                        textOrEmpty(item, "receiverDeviceId"),
                        textOrEmpty(item, "chatSearchKey")};
}

}  // namespace

Future<Resp> KvoApi::sendMsgToFileHelper(const CloudMsgData& message) {
    return relayed(withBody("POST", QStringLiteral("/app-api/kvo/msg/send-msg-to-file-helper"), message.toJson()),
                   QStringLiteral("sendMsgToFileHelper："), true);
}

// Passing false means that a "storage not configured" answer opens no settings page here and is
// handled like any other refusal.
Future<Resp> KvoApi::reportStorageUsage(const QString& msgId, const QString& fileId, qint64 byteSize, bool success,
                                        const QString& message) {
    return relayed(withBody("POST", QStringLiteral("/app-api/kvo/storage-usage/create"),
                            {{"msgId", toJsonText(msgId)},
                             {"fileId", toJsonText(fileId)},
                             {"byteSize", byteSize},
                             {"success", success},
                             {"message", toJsonText(message)}}),
                   QStringLiteral("reportStorageUsage："), false);
}

// Completes the future on every path with the answer as it came, or with a client failure when
// there was none. Nothing is sent again: after the user has closed the settings page the caller
// still receives the original 4016 answer and has to repeat the call itself.
Future<Resp> KvoApi::relayed(ClientRequest request, const QString& label, bool opensStorageSettings) {
    auto [future, promise] = Future<Resp>::make();
    exchange(std::move(request), [this, label, opensStorageSettings, promise](Result<Resp> answer) {
        if (!answer.ok()) {
            kvo::log().info(label + QStringLiteral(" error："), answer.error().message);
            return promise.set(Resp::failure(answer.error().message));
        }
        const Resp resp = std::move(answer).value();
        kvo::logAnswer(label, resp);
        if (resp.isSuccess()) {
            kvo::log().info(QStringLiteral("给文件助手发送消息成功！"));
            return promise.set(resp);
        }
        // Must come before the general refusal below, which would otherwise take code 4016 too and
        // show the wrong toast.
        if (opensStorageSettings && resp.code == Resp::kStorageNotConfigured) {
            const auto remind = [this, promise, resp] {
                if (services_.showToast) services_.showToast(t().cloudMessages.configureStorageFirst());
                promise.set(resp);
            };
            if (!services_.openFileHelperSettingsPage) return remind();
            // The page's own status is ignored, so the reminder is shown and the promise set even
            // when the page reports an error.
            services_.openFileHelperSettingsPage().then(this, [remind](Status) { remind(); });
            return;
        }
        // The toast and the promise wait inside the callback, so the caller hears of the refusal
        // only once afterLoginPage has run it.
        afterLoginPage(resp, [this, promise, resp] {
            kvo::log().info(QStringLiteral("消息发送失败：") + kvo::answerText(resp));
            if (services_.showToast) services_.showToast(t().cloudMessages.sendFailed(resp.msg));
            promise.set(resp);
        });
    });
    return future;
}

Future<Resp> KvoApi::getMsgList(bool autoDownload, const QString& chatSearchKey, bool loadNewest, qint64 syncTimestamp) {
    auto [future, promise] = Future<Resp>::make();
    // Shared because the steps outlive this call; each callback holds a reference until the pull
    // ends.
    auto pull = std::make_shared<MsgListPull>(MsgListPull{promise, {}, autoDownload, loadNewest, chatSearchKey, 0, {}, 0});
    const auto fail = [promise](const QString& message) {
        kvo::log().info(QStringLiteral("消息列表获取异常 error：") + peerText(message));
        promise.set(Resp::failure(message));
    };
    const auto fetch = [this, pull, fail, syncTimestamp](bool permitted) {
        // A refused permission does not stop the pull: the messages are still fetched and stored,
        // only without automatic download.
        if (!permitted) pull->autoDownload = false;
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("chatSearchKey"), pull->chatSearchKey);
        query.addQueryItem(QStringLiteral("syncTimestamp"), QString::number(syncTimestamp));
        query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("10"));
        query.addQueryItem(QStringLiteral("loadNewest"), pull->loadNewest ? QStringLiteral("true") : QStringLiteral("false"));
        exchange(withoutBody("GET", QStringLiteral("/app-api/kvo/msg-history/page"), query),
                 [this, pull, fail](Result<Resp> answer) {
                     if (!answer.ok()) return fail(answer.error().message);
                     pull->resp = std::move(answer).value();
                     // Returned to the caller untouched; unlike a relayed call, a pull opens no
                     // login page and shows no toast.
                     if (pull->resp.code == Resp::kNotSignedIn) {
                         kvo::log().info(QStringLiteral("当前用户未登录，权限验证不过"));
                         return pull->promise.set(pull->resp);
                     }
                     if (!pull->resp.isSuccess()) {
                         kvo::log().info(QStringLiteral("消息列表获取异常：") + kvo::answerText(pull->resp));
                         return pull->promise.set(pull->resp);
                     }
                     kvo::log().info(QStringLiteral("获取消息列表成功"));
                     const std::optional<qint64> userId = services_.userId ? services_.userId() : std::nullopt;
                     if (!userId) return fail(QStringLiteral("No user is signed in"));
                     // All three are checked before the first item because storeMessages calls
                     // them without a test, and calling an empty std::function throws.
                     if (!services_.pureExistMsg || !services_.handleReceiveMsg || !services_.loadLocalMsgList) {
                         return fail(kvo::missingService("cloud message store").message);
                     }
                     pull->userId = *userId;
                     pull->items = kvo::pageList(pull->resp.data);
                     // pageList gives null when the answer has no "list", so that case fails here.
                     // An empty list passes and ends as "no new messages".
                     if (!pull->items.is_array()) return fail(QStringLiteral("The history page holds no list"));
                     storeMessages(pull, 0);
                 });
    };
    if (!services_.requestStoragePermission) {
        fetch(true);
    } else {
        services_.requestStoragePermission(false).then(this, fetch);
    }
    return future;
}

// Stores the unseen items of a pull one after another, then reloads the conversation once.
void KvoApi::storeMessages(std::shared_ptr<MsgListPull> pull, std::size_t index) {
    if (index < pull->items.size()) {
        // Each path for an item ends in next(), which starts the following one; leaving it out on
        // a path would stall the pull and never set the promise.
        const auto next = [this, pull, index] { storeMessages(pull, index + 1); };
        const Result<CloudMsgData> message = readHistoryItem(pull->items[index]);
        // One unreadable item is logged and skipped, so it does not cost the rest of the page.
        if (!message.ok()) {
            kvo::log().info(QStringLiteral("保存消息出现异常：") + peerText(message.error().message));
            return next();
        }
        // The message is copied into the callback because the local result is gone when the check
        // completes.
        services_.pureExistMsg(message->msgId).then(this, [this, pull, next, message = message.value()](bool exists) {
            if (exists) return next();
            services_.handleReceiveMsg(message, pull->autoDownload, pull->loadNewest, pull->userId)
                .then(this, [pull, next](Status stored) {
                    if (stored) ++pull->stored;
                    else kvo::log().info(QStringLiteral("保存消息出现异常：") + peerText(stored.error().message));
                    next();
                });
        });
        return;
    }
    // Reached after the last item. Of 10 items with 6 known, 1 unreadable and 3 stored, the count
    // is 3 and the conversation reloads once; with a count of 0 there is nothing to reload. The
    // code stays 0 either way and only msg is replaced.
    if (pull->stored == 0) {
        kvo::log().info(QStringLiteral("没有更新消息了"));
        pull->resp.msg = t().cloudMessages.noNewMessages();
        return pull->promise.set(pull->resp);
    }
    kvo::log().info(QStringLiteral("新增了%1条数据，重新加载消息列表").arg(pull->stored));
    // The reload's status is ignored: the messages are already stored, so the pull still reports
    // success.
    services_.loadLocalMsgList(pull->chatSearchKey, pull->loadNewest, pull->userId).then(this, [pull](Status) {
        pull->resp.msg = t().cloudMessages.synced(pull->stored);
        pull->promise.set(pull->resp);
    });
}

Future<Resp> KvoApi::deleteMsg(const QString& msgId) {
    return envelope(withBody("POST", QStringLiteral("/app-api/kvo/msg-history/delete"), {{"msgId", toJsonText(msgId)}}),
                    QStringLiteral("deleteMsg："));
}

}  // namespace qm
