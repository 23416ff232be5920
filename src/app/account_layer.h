#pragma once

#include "core/account/account_api.h"
#include "core/backend/kvo_api_services.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace qm {

class AccountApi;
class AccountNotifier;
class AppUpdateProvider;
class KvoApi;
class NetworkLayer;
class StartValues;
class UserConfigProvider;
class PersistenceService;

// How the account and cloud layers speak to the user. Empty until the window installs them; an
// empty one is skipped.
struct AccountScreens {
    std::function<void(const QString& text)> showToast;
    // Each completes when the user closed it.
    std::function<Future<Status>()> showLoginExpiredAlert;
    std::function<void()> showKickOffAlert;
    std::function<Future<Status>()> openLoginPage;
    // Where the storage configuration is chosen, opened when the relay refuses a file for want of one.
    std::function<Future<Status>()> openFileHelperSettingsPage;
};

// What the account asks of the cloud layer above it; set by that layer while it lives. Until then
// a request does nothing and reports nothing done.
struct AccountCloudHooks {
    // Makes the cloud's parts with the account, once, right after the account is made.
    std::function<void(KvoApi& api, AccountNotifier& account)> madeWithAccount;
    std::function<Future<Result<bool>>()> loginToIM;
    std::function<void()> loginExitIM;
    std::function<void()> clearCloudDevices;
    std::function<void(const QString& did)> setDeviceKickOff;
    std::function<Future<Status>()> fetchUserDevices;
    decltype(KvoApiServices::pureExistMsg) pureExistMsg;
    decltype(KvoApiServices::handleReceiveMsg) handleReceiveMsg;
    decltype(KvoApiServices::loadLocalMsgList) loadLocalMsgList;
};

// What the account asks of the drives above it; set by the drive layer while it lives.
struct AccountDriveHooks {
    std::function<void()> fetchPanList;
    std::function<void()> clearPans;
};

// The backend operations, the one account of this device, the user's cloud settings and the
// update check. The backend operations and the account are made together on first use.
class AccountLayer : public QObject {
public:
    AccountLayer(StartValues& start, NetworkLayer& network);
    ~AccountLayer() override;

    // Fails as the HTTP clients do.
    Result<KvoApi*> kvoApi();
    // Each fails as `kvoApi` does.
    Result<AccountApi*> accountApi();
    Result<AccountNotifier*> account();
    Result<UserConfigProvider*> userConfig();
    // The newer version the update check found.
    AppUpdateProvider& appUpdate();

    void installScreens(AccountScreens screens) { screens_ = std::move(screens); }
    // Tells the user through the installed screens; nothing without them.
    void showToast(const QString& text) const;
    void showKickOffAlert() const;
    // The sign-in screen the window installed; completes when it is closed (at once without one).
    Future<Status> openLoginPage() const;

    void setCloudHooks(AccountCloudHooks hooks) { cloud_ = std::move(hooks); }
    void setDriveHooks(AccountDriveHooks hooks) { drive_ = std::move(hooks); }

private:
    KvoApiServices backendServices(PersistenceService& store);
    AccountApiServices signInServices();
    void makeAccount(KvoApi& api, PersistenceService& store);

    StartValues& start_;
    NetworkLayer& network_;
    AccountScreens screens_;
    AccountCloudHooks cloud_;
    AccountDriveHooks drive_;
    std::unique_ptr<KvoApi> kvoApi_;
    std::unique_ptr<AccountApi> accountApi_;
    // After the backend operations, which it calls, so it goes first.
    std::unique_ptr<AccountNotifier> account_;
    std::unique_ptr<UserConfigProvider> userConfig_;
    std::unique_ptr<AppUpdateProvider> appUpdate_;
};

}  // namespace qm
