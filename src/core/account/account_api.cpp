/*
 * Calls the backend's account routes and turns their callbacks into futures. Login and
 * registration send different credentials but meet in `continueSignIn`, which stores the token,
 * fetches the account and takes the token out again when no account came back. That fetch,
 * `getLoginUserInfo`, is also what signs the user in locally, since it hands the account to
 * `setLogined` before it answers. The configuration and update calls use none of the hooks in
 * `services_`.
 */
#include "core/account/account_api.h"

#include "core/backend/kvo_api_record.h"
#include "core/backend/kvo_api_requests.h"
#include "core/i18n/translations.h"

namespace qm {
namespace {

using kvo::withBody;
using kvo::withoutBody;

const QString kSignInFailure = QStringLiteral("登录异常：");

}  // namespace

AccountApi::AccountApi(KvoApi& api, AccountApiServices services, QObject* parent)
    : QObject(parent), api_(api), services_(std::move(services)) {}

// Answers with a `Resp` on every path: a failed exchange becomes a failure with its message, a
// refusal by the backend is passed on unchanged, and an accepted login is answered only when
// `continueSignIn` has run its course.
Future<Resp> AccountApi::login(const QString& mobile, const QString& password) {
    auto [future, promise] = Future<Resp>::make();
    api_.exchange(withBody("POST", QStringLiteral("/app-api/member/auth/login"),
                           {{"mobile", toJsonText(mobile)}, {"password", toJsonText(password)}}),
                  [this, promise](Result<Resp> answer) {
                      if (!answer.ok()) {
                          kvo::log().info(kSignInFailure + answer.error().message);
                          promise.set(Resp::failure(answer.error().message, ""));
                          return;
                      }
                      kvo::logAnswer(QStringLiteral("login返回结果："), answer.value());
                      if (!answer->isSuccess()) {
                          promise.set(std::move(answer).value());
                          return;
                      }
                      continueSignIn(answer.value(), false, promise);
                  });
    return future;
}

// Follows the same path as `login`. The `true` given to `continueSignIn` selects the
// registration's failure data and its answer when no account arrives.
Future<Resp> AccountApi::registerAccount(const QString& mobile, const QString& code, const QString& password) {
    auto [future, promise] = Future<Resp>::make();
    ClientRequest request = withBody(
        "POST", QStringLiteral("/app-api/member/auth/sms-login"),
        {{"mobile", toJsonText(mobile)}, {"password", toJsonText(password)}, {"code", toJsonText(code)}});
    request.headers.emplace_back("terminal", "3");
    api_.exchange(std::move(request), [this, promise](Result<Resp> answer) {
        if (!answer.ok()) {
            kvo::log().info(kSignInFailure + answer.error().message);
            promise.set(Resp::failure(answer.error().message));
            return;
        }
        kvo::logAnswer(QStringLiteral("register返回结果："), answer.value());
        if (!answer->isSuccess()) {
            promise.set(std::move(answer).value());
            return;
        }
        continueSignIn(answer.value(), true, promise);
    });
    return future;
}

// After the backend accepted the credentials: store the token and fetch the account, which
// registers the device and logs in to messaging. When that does not go through, the stored
// token is removed again, so the next start is not signed in without an account.
void AccountApi::continueSignIn(const Resp& resp, bool isRegistration, Promise<Resp> promise) {
    // A failure carries an empty array after a registration and an empty text after a login: a
    // token that does not decode gives data [] in the first case and "" in the second.
    const OrderedJson failureData = isRegistration ? OrderedJson::array() : OrderedJson("");
    const auto fail = [promise, failureData](const QString& message) {
        kvo::log().info(kSignInFailure + message);
        promise.set(Resp::failure(message, failureData));
    };
    // Nothing is stored before the token decodes and the token store is known to be there, so
    // these two exits have nothing to undo.
    const Result<Token> token = Token::fromJson(resp.data);
    if (!token.ok()) return fail(token.error().message);
    if (!services_.saveToken) return fail(kvo::missingService("token store").message);

    // The account fetch waits for the save, because the backend request carries the token held in
    // the account state.
    services_.saveToken(token.value()).then(this, [this, resp, isRegistration, promise, fail](Status saved) {
        if (!saved) return fail(saved.error().message);
        getLoginUserInfo().then(this, [this, resp, isRegistration, promise, fail](Result<std::optional<Account>> account) {
            if (account.ok() && account.value()) {
                promise.set(resp);
                return;
            }
            // Prepared here and run after the token's removal has finished, whatever its status,
            // so the caller learns why the sign-in failed and not how the removal went. A fetch
            // error goes through `fail`; without an error, a login without an account gets
            // `kClientFailure` and the fetch notice.
            const auto answer = [resp, isRegistration, promise, fail, account] {
                if (!account.ok()) return fail(account.error().message);
                promise.set(isRegistration ? resp : Resp{Resp::kClientFailure, t().accountNotices.fetchFailed(), resp.data});
            };
            if (!services_.removeToken) return answer();
            services_.removeToken().then(this, [answer](Status) { answer(); });
        });
    });
}

// More than a read: a successful answer also marks the state signed in and starts the fetches that
// follow. Each early return sets the promise once and ends the chain, so a new branch must do the
// same or the caller waits forever.
Future<Result<std::optional<Account>>> AccountApi::getLoginUserInfo() {
    using Answer = Result<std::optional<Account>>;
    auto [future, promise] = Future<Answer>::make();
    api_.exchange(withoutBody("GET", QStringLiteral("/app-api/member/user/get")), [this, promise](Result<Resp> answer) {
        if (!answer.ok()) return promise.set(answer.error());
        kvo::logAnswer(QStringLiteral("getLoginUserInfo："), answer.value());
        if (!answer->isSuccess()) return promise.set(std::optional<Account>());
        const Result<Account> account = Account::fromJson(answer->data);
        if (!account.ok()) return promise.set(account.error());
        if (!services_.setLogined) return promise.set(kvo::missingService("account state"));
        // The configuration and the devices are fetched only after `setLogined` gave true; false
        // ends here as no account, which `continueSignIn` treats as a sign-in that did not go
        // through.
        services_.setLogined(account.value()).then(this, [this, promise, account = account.value()](Result<bool> logined) {
            if (!logined.ok()) return promise.set(logined.error());
            if (!logined.value()) return promise.set(std::optional<Account>());
            // Not awaited, so its outcome has no part in the answer. The device fetch below is
            // awaited, and its error is returned in place of the account.
            if (services_.fetchUserConfig) services_.fetchUserConfig();
            if (!services_.fetchUserDevices) return promise.set(std::optional<Account>(account));
            services_.fetchUserDevices().then(this, [promise, account](Status devices) {
                if (!devices) return promise.set(devices.error());
                promise.set(std::optional<Account>(account));
            });
        });
    });
    return future;
}

Future<RespOf<UserConfig>> AccountApi::getUserConfig() {
    return api_.record<UserConfig>(withoutBody("GET", QStringLiteral("/app-api/kvo/user-config/get")),
                                   QStringLiteral("getUserConfig："), &UserConfig::fromJson);
}

// Only the automatic download switch carries a value; the other three keys are sent as null.
Future<Resp> AccountApi::setUserConfig(bool enableAutoDownload) {
    return api_.envelope(withBody("POST", QStringLiteral("/app-api/kvo/user-config/update"),
                                  {{"accessConfigId", nullptr},
                                   {"enableAutoDownload", enableAutoDownload},
                                   {"maxWifiAutoDownloadSize", nullptr},
                                   {"maxOtherNetAutoDownloadSize", nullptr}}),
                         QStringLiteral("setUserConfig："));
}

Future<Result<std::optional<AppUpdateData>>> AccountApi::getAppUpdateData(qint64 versionCode) {
    using Answer = Result<std::optional<AppUpdateData>>;
    auto [future, promise] = Future<Answer>::make();
    QUrlQuery query;
    // For `versionCode` 42 the query is versionCode=42.
    query.addQueryItem(QStringLiteral("versionCode"), QString::number(versionCode));
    const ClientRequest request = withoutBody("GET", QStringLiteral("/app-api/kvo/api/get-app-update-data"), query);
    api_.exchange(request, [promise](Result<Resp> answer) {
        if (!answer.ok()) return promise.set(answer.error());
        kvo::logAnswer(QStringLiteral("getAppUpdateData："), answer.value());
        // A refusal and a success with null data both come out as nothing, so the caller cannot
        // tell them apart; only a failed exchange or data that does not decode is an error.
        if (!answer->isSuccess() || answer->data.is_null()) return promise.set(std::optional<AppUpdateData>());
        Result<AppUpdateData> data = AppUpdateData::fromJson(answer->data);
        if (!data.ok()) return promise.set(data.error());
        promise.set(std::optional<AppUpdateData>(std::move(data).value()));
    });
    return future;
}

}  // namespace qm
