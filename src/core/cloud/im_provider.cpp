/*
 * Registers this device with the backend, logs in to the messaging channel, and exchanges
 * address-detection messages with the user's other devices. loginToIM gathers its callers in
 * waitingForLogin_ and starts one sequence for them; finishLoginSequence gives them the same
 * outcome. The state holds the registration data, while loggedInAs_ and loggedInDevice_ remember
 * the last successful channel login and decide whether a new one is needed. Requests and replies
 * share sendToDevice, which creates a message with the client and then sends it.
 */
#include "core/cloud/im_provider.h"

#include "core/account/user_provider.h"
#include "core/cloud/cloud_api.h"
#include "core/cloud/im_msg_handler.h"
#include "core/foundation/peer_text.h"
#include "core/i18n/translations.h"
#include "core/lan/conversation_key.h"

#include <QDateTime>
#include <QUuid>

namespace qm {

using imkind::kAddressReply;
using imkind::kAddressRequest;

ImProviderNotifier::ImProviderNotifier(KvoApi& api, std::function<ImClient*()> client, ImProviderServices services,
                                       QObject* parent)
    : Notifier<std::optional<ImStateData>>(std::nullopt, parent), api_(api), client_(client), services_(std::move(services)) {}

// Login, sending and the sender check in mayHaveSent all build the id here, so the format must
// stay the same for them. User 42 and device " abc " give "42-abc".
QString ImProviderNotifier::genImUserId(qint64 userId, const QString& did) {
    return QString::number(userId) + QLatin1Char('-') + did.trimmed();
}

Future<Result<bool>> ImProviderNotifier::loginToIM() {
    const Device self = services_.ownDevice ? services_.ownDevice() : Device{};
    const qint64 userId = services_.user ? services_.user->getUserId() : 0;
    // A login is reused when user, device id and the full device record are the same as at the
    // last success, so a change in the record alone also registers again.
    const bool unchanged = !loggedInAs_.isEmpty() && loggedInAs_ == genImUserId(userId, self.did.value_or(QString())) &&
                           loggedInDevice_ == self && state().has_value();
    if (unchanged && waitingForLogin_.empty()) return ready(Result<bool>(true));
    auto [future, promise] = Future<Result<bool>>::make();
    // Queued before the sequence starts, so one that ends at once still finds its caller. Callers
    // that come while it runs just wait for its outcome.
    waitingForLogin_.push_back(promise);
    if (waitingForLogin_.size() == 1) runLoginSequence(self);
    return future;
}

void ImProviderNotifier::finishLoginSequence(const Result<bool>& outcome) {
    // The queue is emptied before the promises are set: a continuation that calls loginToIM again
    // then starts a new sequence instead of joining the finished one.
    std::vector<Promise<Result<bool>>> waiting = std::move(waitingForLogin_);
    waitingForLogin_.clear();
    for (const Promise<Result<bool>>& promise : waiting) promise.set(outcome);
}

void ImProviderNotifier::runLoginSequence(const Device& self) {
    // Forgotten first, so that a sequence that fails on the way is not taken for a valid login by
    // the next call.
    loggedInAs_.clear();
    // Shows the own device at once; the registration's answer replaces this state, and if
    // registration fails it stays.
    setState(ImStateData{self, QString()});
    CloudApi(api_).registerDevice(self).then(this, [this, self](const RespOf<ImStateData>& registered) {
        if (!registered.value) {
            log_.info(QStringLiteral("设备注册失败了！"));
            return finishLoginSequence(Error{registered.resp.msg});
        }
        setState(*registered.value);
        // Read after the answer, not before the request, so a user who changed in the meantime
        // counts.
        const qint64 userId = services_.user ? services_.user->getUserId() : 0;
        if (userId == 0) {
            if (services_.showToast) services_.showToast(t().cloudMessages.notSignedInCannotSend());
            return finishLoginSequence(false);
        }
        imUserId_ = genImUserId(userId, self.did.value_or(QString()));
        ImClient* client = client_ ? client_() : nullptr;
        if (!client) {
            log_.info(QStringLiteral("[im] login im failed: code = -1, desc = no messaging client"));
            // True says that the device is registered and a user is signed in, not that the
            // channel is connected. loggedInAs_ stays empty, so the next loginToIM tries again.
            return finishLoginSequence(true);
        }
        client->login(imUserId_, registered.value->token, [this, self](const ImResult& result) {
            if (result.ok()) {
                log_.info(QStringLiteral("[im] login im success"));
                // Recorded on success alone; this is what lets a later loginToIM return without a
                // new registration.
                loggedInAs_ = imUserId_;
                loggedInDevice_ = self;
            } else {
                log_.info(QStringLiteral("[im] login im failed: code = %1, desc = %2").arg(result.code).arg(peerText(result.desc)));
            }
            // A failed channel login also reports true, for the same reason as a missing client.
            finishLoginSequence(true);
        });
    });
}

void ImProviderNotifier::loginExitIM() {
    // The local state is cleared before the client answers, so this side counts as logged out even
    // if the logout fails or there is no client.
    setState(std::nullopt);
    loggedInAs_.clear();
    loggedInDevice_.reset();
    ImClient* client = client_ ? client_() : nullptr;
    if (!client) return;
    client->logout([this](const ImResult& result) {
        if (result.ok()) log_.info(QStringLiteral("[im] login out success"));
        else log_.info(QStringLiteral("[im] login out fail: code = %1, desc = %2").arg(result.code).arg(peerText(result.desc)));
    });
}

Future<std::optional<CloudMsgData>> ImProviderNotifier::requestIPDetect(const Device& self, const Device& peer) {
    // A device without an id cannot be addressed, so nothing is sent and the answer is empty.
    if (!self.did || !peer.did) return ready(std::optional<CloudMsgData>());
    // The fresh id ties the exchange together: the peer's reply carries the same one, which is how
    // a waiting caller can recognise it.
    const CloudMsgData request{QUuid::createUuid().toString(QUuid::WithoutBraces),
                               kAddressRequest,
                               0,
                               QString(),
                               QDateTime::currentDateTime(),
                               *self.did,
                               *peer.did,
                               generateConversationKey(*self.did, *peer.did)};
    return sendToDevice(request, *peer.did, false);
}

Future<std::optional<CloudMsgData>> ImProviderNotifier::responseIPDetect(const QString& msgId, const QString& myDid,
                                                                         const QString& peerDid) {
    const Device self = services_.ownDevice ? services_.ownDevice() : Device{};
    // Repeats the request's id and carries this device's record as JSON text, which is what the
    // asking side wants to learn.
    const CloudMsgData reply{msgId,
                             kAddressReply,
                             0,
                             QString::fromUtf8(jsonBytes(self.toJson())),
                             QDateTime::currentDateTime(),
                             myDid,
                             peerDid,
                             generateConversationKey(myDid, peerDid)};
    return sendToDevice(reply, peerDid, true);
}

// On success the future holds the message that was sent, not an answer from the peer; a reply
// comes in later as a message of its own. A failure to create or to send gives an empty value.
Future<std::optional<CloudMsgData>> ImProviderNotifier::sendToDevice(const CloudMsgData& message, const QString& peerDid,
                                                                     bool reply) {
    const QString what = reply ? QStringLiteral("ip detect response msg") : QStringLiteral("ip detect msg");
    ImClient* client = client_ ? client_() : nullptr;
    QString messageId;
    // A missing client is turned into a failed creation, so that the check below handles both and
    // `client` is not null beyond it.
    const ImResult created = client ? client->createCustomMessage(QString::fromUtf8(jsonBytes(message.toJson())), messageId)
                                    : ImResult{-1, QStringLiteral("no messaging client")};
    if (!created.ok()) {
        log_.info(what + QStringLiteral(" create failure: code = %1, desc = %2").arg(created.code).arg(peerText(created.desc)));
        return ready(std::optional<CloudMsgData>());
    }
    log_.info(what + QStringLiteral(" create success, id = ") + messageId);
    const qint64 userId = services_.user ? services_.user->getUserId() : 0;
    auto [future, promise] = Future<std::optional<CloudMsgData>>::make();
    // The receiver's id is built with this user's own id, so a message can reach just devices of
    // the same user: for user 42, device "abc" is "42-abc".
    client->sendMessage(messageId, genImUserId(userId, peerDid), [this, promise, message, what, reply](const ImResult& sent) {
        if (sent.ok()) {
            log_.info(what + QStringLiteral(" send success"));
            return promise.set(message);
        }
        // The reply's line has a full-width colon.
        const QString separator = reply ? QStringLiteral("：") : QStringLiteral(": ");
        log_.info(what + QStringLiteral(" send failure") + separator + QString::number(sent.code) + QStringLiteral(", ") + peerText(sent.desc));
        promise.set(std::nullopt);
    });
    return future;
}

}  // namespace qm
