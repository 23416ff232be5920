/*
 * Keeps the user state in memory and mirrors its token and account into the settings store. A
 * sign-in arrives in two calls, `saveToken` and then `setLogined`, which keeps the token already
 * in the state. `refreshState` rebuilds the state from the store, and doing so schedules either a
 * device check or a delayed sign-out. `logout` tells the backend first and clears the state and
 * the store afterwards.
 */
#include "core/account/account_notifier.h"

#include "core/account/account_api.h"
#include "core/backend/kvo_api.h"
#include "core/i18n/translations.h"

#include <QDateTime>
#include <QTimer>

namespace qm {
AccountNotifier::AccountNotifier(PersistenceService& store, KvoApi& backend, AccountApi& api, AccountServices services,
                                 QObject* parent)
    : UserStateNotifier(UserState{}, parent), store_(store), backend_(backend), api_(api), services_(std::move(services)) {
    // `checkTokenValid` calls `now` without testing it, so it must be filled here; the other hooks
    // are tested before use.
    if (!services_.now) services_.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// Gives 0 while no token is held.
qint64 AccountNotifier::getUserId() const { return state().token ? state().token->userId : 0; }

Future<Status> AccountNotifier::saveToken(const Token& token) {
    update([&](UserState s) {
        s.token = token;
        return s;
    });
    return ready(store_.setToken(token));
}

Future<Status> AccountNotifier::removeToken() {
    update([](UserState s) {
        s.token.reset();
        return s;
    });
    return ready(store_.setToken(std::nullopt));
}

void AccountNotifier::setAccount(const Account& account) {
    update([&](UserState s) {
        s.account = account;
        return s;
    });
}

Status AccountNotifier::storeAccount(const Account& account) {
    const Status stored = store_.setAccount(account);
    if (!stored) log_.warning(QStringLiteral("the account cannot be stored"), stored.error().message);
    return stored;
}

Future<Result<bool>> AccountNotifier::setLogined(const Account& account) {
    // Replaces the whole state but carries the token over, so `saveToken` has to come first. A
    // failure to store the account is only logged and does not stop the sign-in.
    setState(UserState{true, state().token, account});
    storeAccount(account);
    if (services_.fetchPanList) services_.fetchPanList();
    if (!services_.loginToIM) return ready(Result<bool>(true));
    return services_.loginToIM();
}

void AccountNotifier::saveUserInfo(const std::optional<QString>& avatarUrl, const std::optional<QString>& nickName) {
    if (!state().logined) return;
    // Each edit starts from the current state, so with both values given the avatar's edit keeps
    // the nickname just set. The state and the store are then written twice.
    const auto change = [this](const std::function<void(Account&)>& edit) {
        Account account = state().account.value_or(Account{});
        edit(account);
        setAccount(account);
        storeAccount(account);
    };
    if (nickName) change([&](Account& a) { a.nickname = *nickName; });
    if (avatarUrl) change([&](Account& a) { a.avatar = *avatarUrl; });
}

Future<Status> AccountNotifier::logout(bool showAlert) {
    auto [future, promise] = Future<Status>::make();
    if (services_.loginExitIM) services_.loginExitIM();
    if (services_.clearCloudDevices) services_.clearCloudDevices();
    if (services_.clearPans) services_.clearPans();
    // The next user must neither inherit the transfers nor see the messages of this one.
    if (services_.endCloudSession) services_.endCloudSession();
    const QString did = services_.ownDid ? services_.ownDid() : QString();
    // The state is cleared only after both requests have been answered, because they carry its
    // token. Their answers are ignored: a refusal does not keep the user signed in here.
    backend_.unregisterDevice(did).then(this, [this, promise, showAlert](const Resp&) {
        backend_.logout().then(this, [this, promise, showAlert](const Resp&) {
            setState(UserState{});
            Status removed = store_.setToken(std::nullopt);
            // The account is removed only when the token's removal went through, and the first
            // error is what the caller gets.
            if (removed) removed = store_.setAccount(std::nullopt);
            if (!removed) {
                log_.info(QStringLiteral("device logout error: ") + removed.error().message);
                return promise.set(removed);
            }
            if (services_.clearPans) services_.clearPans();
            if (!showAlert || !services_.showLoginExpiredAlert) return promise.set(Status());
            services_.showLoginExpiredAlert().then(this, [promise](const Status& closed) { promise.set(closed); });
        });
    });
    return future;
}

void AccountNotifier::refreshState() { setState(updateUserSate()); }

bool AccountNotifier::checkTokenValid(const std::optional<Token>& token) const {
    // The expiry moment itself counts as expired: with `expiresTime` 5000, a clock at 4999 is
    // valid and one at 5000 is not.
    return token && services_.now() < token->expiresTime;
}

// Despite its name it does not set the state; `refreshState` does that with the returned value.
// Calling it still has effects, since it queues the check or the sign-out.
UserState AccountNotifier::updateUserSate() {
    const std::optional<Token> token = store_.getToken();
    const bool valid = checkTokenValid(token);
    if (valid) {
        // Sent once the state holds the token, which the request carries.
        QMetaObject::invokeMethod(this, [this] { checkDevice(); }, Qt::QueuedConnection);
    } else if (token) {
        if (services_.showToast) services_.showToast(t().accountNotices.expired());
        QTimer::singleShot(kExpiredLogoutDelayMs, this, [this] { logout(); });
    }
    return UserState{valid, token, store_.getAccount()};
}

void AccountNotifier::checkDevice() {
    const QString did = services_.ownDid ? services_.ownDid() : QString();
    backend_.checkDeviceValid(did).then(this, [this, did](const Resp& resp) {
        if (resp.code == Resp::kNotSignedIn) {
            logout(true);
            return;
        }
        if (!resp.isSuccess()) {
            log_.info(QStringLiteral("接口调用异常：") + resp.msg);
            return;
        }
        // Only an explicit false means this device was signed out remotely; data of another type
        // goes on to the account fetch.
        if (resp.data.is_boolean() && !resp.data.get<bool>()) {
            if (services_.setDeviceKickOff) services_.setDeviceKickOff(did);
            return;
        }
        api_.getLoginUserInfo().then(this, [this](const Result<std::optional<Account>>& account) {
            if (!account.ok()) {
                log_.warning(QStringLiteral("the account cannot be fetched"), account.error().message);
                return;
            }
            if (account.value()) setAccount(*account.value());
        });
    });
}

}  // namespace qm
