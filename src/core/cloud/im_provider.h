#pragma once

#include "core/cloud/cloud_device.h"
#include "core/cloud/im_client.h"
#include "core/db/cloud_msg_data.h"
#include "core/foundation/future.h"
#include "core/foundation/logger.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

class KvoApi;
class UserProvider;

// What the messaging login reaches outside itself.
struct ImProviderServices {
    std::function<Device()> ownDevice;
    const UserProvider* user = nullptr;
    std::function<void(const QString& text)> showToast;
};

// This device's membership of the messaging channel: registered at the backend, logged in with
// the signature the backend issued, and logged out at sign-out. Application thread only.
class ImProviderNotifier : public Notifier<std::optional<ImStateData>> {
public:
    // `client` gives the installed channel's client, or none: the device still registers, and
    // the messaging login and sends are skipped.
    ImProviderNotifier(KvoApi& api, std::function<ImClient*()> client, ImProviderServices services,
                       QObject* parent = nullptr);

    // True once the registration went through, even when the messaging login failed; false
    // without a token; the backend's message as the error when the registration was refused.
    // One sequence at a time: a call while one runs gets that one's outcome. A device already
    // registered and logged in as it is now is not registered again (which would tell every other
    // device of the account it was just registered).
    Future<Result<bool>> loginToIM();
    void loginExitIM();

    // Asks `peer` for its current addresses; the sent request, or none when it could not go.
    Future<std::optional<CloudMsgData>> requestIPDetect(const Device& self, const Device& peer);
    // Answers request `msgId` of `peerDid` with this device's current record.
    Future<std::optional<CloudMsgData>> responseIPDetect(const QString& msgId, const QString& myDid, const QString& peerDid);

    const QString& imUserId() const { return imUserId_; }
    static QString genImUserId(qint64 userId, const QString& did);

private:
    // Creates and sends `message` to the user's device `peerDid`; `logs` prefixes the log lines.
    Future<std::optional<CloudMsgData>> sendToDevice(const CloudMsgData& message, const QString& peerDid, bool reply);

    // Registers, logs in, and hands the outcome to every caller that waited for it.
    void runLoginSequence(const Device& self);
    void finishLoginSequence(const Result<bool>& outcome);

    KvoApi& api_;
    std::function<ImClient*()> client_;
    ImProviderServices services_;
    QString imUserId_;
    // The messaging id the channel last logged in with, as this device was then; empty when not.
    QString loggedInAs_;
    std::optional<Device> loggedInDevice_;
    std::vector<Promise<Result<bool>>> waitingForLogin_;
    Logger log_{QStringLiteral("im-provider")};
};

}  // namespace qm
