#pragma once

#include "core/account/account_store.h"
#include "core/account/user_provider.h"
#include "core/account/user_state.h"
#include "core/backend/resp.h"
#include "core/foundation/future.h"
#include "core/foundation/logger.h"
#include "core/foundation/result.h"

#include <QString>

#include <functional>
#include <optional>

namespace qm {

class AccountApi;
class KvoApi;
class PersistenceService;

// What the account reaches outside itself. Every hook may be left empty: it is then skipped.
struct AccountServices {
    // This device's id as the backend knows it.
    std::function<QString()> ownDid;
    // Registers the device and logs in to messaging: true when the registration went through,
    // false without a token, the backend's message as the error when it was refused.
    std::function<Future<Result<bool>>()> loginToIM;
    std::function<void()> loginExitIM;
    std::function<void()> clearCloudDevices;
    // Signs out when the id is this device's, then tells the user it was signed out remotely.
    std::function<void(const QString& did)> setDeviceKickOff;
    // Cancels the cloud transfer queues and drops the cloud messages held for the user leaving.
    std::function<void()> endCloudSession;
    std::function<void()> fetchPanList;
    std::function<void()> clearPans;
    std::function<void(const QString& text)> showToast;
    // The login-expired alert; completes when the user closed it.
    std::function<Future<Status>()> showLoginExpiredAlert;
    // Milliseconds since the epoch.
    std::function<qint64()> now;
};

// The one account of this device: who is signed in, kept in the settings store so that it
// survives a restart, with the sign-in step, the account check and the sign-out.
class AccountNotifier : public UserStateNotifier, public UserProvider {
public:
    // How long an expired sign-in shows its toast before it is ended.
    static constexpr int kExpiredLogoutDelayMs = 1000;

    AccountNotifier(PersistenceService& store, KvoApi& backend, AccountApi& api, AccountServices services,
                    QObject* parent = nullptr);

    bool isLogined() const override { return state().logined; }
    qint64 getUserId() const override;
    std::optional<Token> getToken() const { return state().token; }
    // The cloud message store installs how its session ends.
    void setEndCloudSession(std::function<void()> end) { services_.endCloudSession = std::move(end); }

    Future<Status> saveToken(const Token& token);
    // Forgets the token of a sign-in that did not go through.
    Future<Status> removeToken();
    void setAccount(const Account& account);
    // The sign-in step after the account arrived: signed in, stored, drives fetched, device
    // registered and messaging joined.
    Future<Result<bool>> setLogined(const Account& account);
    void saveUserInfo(const std::optional<QString>& avatarUrl, const std::optional<QString>& nickName);
    Future<Status> logout(bool showAlert = false);

    void refreshState() override;
    // The state the stored sign-in gives; starts the device check for a valid one and the
    // delayed sign-out for an expired one.
    UserState updateUserSate();

private:
    bool checkTokenValid(const std::optional<Token>& token) const;
    void checkDevice();
    Status storeAccount(const Account& account);

    AccountStore store_;
    KvoApi& backend_;
    AccountApi& api_;
    AccountServices services_;
    Logger log_{QStringLiteral("UserProvider")};
};

}  // namespace qm
