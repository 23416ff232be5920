#pragma once

#include "core/account/account.h"
#include "core/account/app_update_data.h"
#include "core/account/token.h"
#include "core/account/user_config.h"
#include "core/backend/kvo_api.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

// What the sign-in asks of the account state. An unset service fails the sign-in that needs it.
struct AccountApiServices {
    std::function<Future<Status>(const Token&)> saveToken;
    // Removes the stored token (a sign-in that did not go through must not leave it behind).
    std::function<Future<Status>()> removeToken;
    // Marks the state signed in with `account`; true when device registration and the messaging
    // login went through. An error (a refused registration) fails the sign-in that asked.
    std::function<Future<Result<bool>>(const Account&)> setLogined;
    std::function<void()> fetchUserConfig;
    std::function<Future<Status>()> fetchUserDevices;
};

// The backend routes whose answers are the account's records: sign-in and registration with the
// token they store, the account fetch, the user configuration and the update data.
class AccountApi : public QObject {
    Q_OBJECT
public:
    AccountApi(KvoApi& api, AccountApiServices services, QObject* parent = nullptr);

    Future<Resp> login(const QString& mobile, const QString& password);
    Future<Resp> registerAccount(const QString& mobile, const QString& code, const QString& password);
    // The account, or nothing when the backend refused or the sign-in did not go through; a
    // failure of the request is the error.
    Future<Result<std::optional<Account>>> getLoginUserInfo();

    Future<RespOf<UserConfig>> getUserConfig();
    Future<Resp> setUserConfig(bool enableAutoDownload);

    // The newer version offered for `versionCode`, or nothing; a failure of the request is the error.
    Future<Result<std::optional<AppUpdateData>>> getAppUpdateData(qint64 versionCode);

private:
    void continueSignIn(const Resp& resp, bool isRegistration, Promise<Resp> promise);

    KvoApi& api_;
    AccountApiServices services_;
};

}  // namespace qm
