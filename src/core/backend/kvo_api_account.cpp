#include "core/backend/kvo_api.h"
#include "core/backend/kvo_api_requests.h"
#include "core/i18n/translations.h"
#include "core/net/dio_collection.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace qm {
namespace {

using kvo::withBody;
using kvo::withoutBody;

const QString kSignInFailure = QStringLiteral("登录异常：");

// The multipart form of the avatar upload: one field "file" named after the file.
Result<ClientRequest> uploadRequest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString())};
    }
    const QByteArray boundary = "----quillmoss" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray name = QFileInfo(path).fileName().toUtf8();
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
                      "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    body += file.readAll();
    body += "\r\n--" + boundary + "--\r\n";
    ClientRequest request = ClientRequest::post(QStringLiteral("/app-api/infra/file/upload"), body,
                                                "multipart/form-data; boundary=" + boundary);
    // A picture may take longer than an ordinary request over a slow line: it ends once no byte moves.
    request.bounds = RequestBounds{dio_bounds::backend.connect, dio_bounds::backend.idle, TimeLimit::none(),
                                   dio_bounds::backend.answer};
    return request;
}

}  // namespace

Future<Resp> KvoApi::login(const QString& mobile, const QString& password) {
    auto [future, promise] = Future<Resp>::make();
    exchange(withBody("POST", QStringLiteral("/app-api/member/auth/login"),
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

Future<Resp> KvoApi::registerAccount(const QString& mobile, const QString& code, const QString& password) {
    auto [future, promise] = Future<Resp>::make();
    ClientRequest request = withBody(
        "POST", QStringLiteral("/app-api/member/auth/sms-login"),
        {{"mobile", toJsonText(mobile)}, {"password", toJsonText(password)}, {"code", toJsonText(code)}});
    request.headers.emplace_back("terminal", "3");
    exchange(std::move(request), [this, promise](Result<Resp> answer) {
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
void KvoApi::continueSignIn(const Resp& resp, bool isRegistration, Promise<Resp> promise) {
    const OrderedJson failureData = isRegistration ? OrderedJson::array() : OrderedJson("");
    const auto fail = [promise, failureData](const QString& message) {
        kvo::log().info(kSignInFailure + message);
        promise.set(Resp::failure(message, failureData));
    };
    const Result<Token> token = Token::fromJson(resp.data);
    if (!token.ok()) return fail(token.error().message);
    if (!services_.saveToken) return fail(kvo::missingService("token store").message);

    services_.saveToken(token.value()).then(this, [this, resp, isRegistration, promise, fail](Status saved) {
        if (!saved) return fail(saved.error().message);
        getLoginUserInfo().then(this, [this, resp, isRegistration, promise, fail](Result<std::optional<Account>> account) {
            if (account.ok() && account.value()) {
                promise.set(resp);
                return;
            }
            const auto answer = [resp, isRegistration, promise, fail, account] {
                if (!account.ok()) return fail(account.error().message);
                promise.set(isRegistration ? resp : Resp{Resp::kClientFailure, t().accountNotices.fetchFailed(), resp.data});
            };
            if (!services_.removeToken) return answer();
            services_.removeToken().then(this, [answer](Status) { answer(); });
        });
    });
}

Future<Result<std::optional<Account>>> KvoApi::getLoginUserInfo() {
    using Answer = Result<std::optional<Account>>;
    auto [future, promise] = Future<Answer>::make();
    exchange(withoutBody("GET", QStringLiteral("/app-api/member/user/get")), [this, promise](Result<Resp> answer) {
        if (!answer.ok()) return promise.set(answer.error());
        kvo::logAnswer(QStringLiteral("getLoginUserInfo："), answer.value());
        if (!answer->isSuccess()) return promise.set(std::optional<Account>());
        const Result<Account> account = Account::fromJson(answer->data);
        if (!account.ok()) return promise.set(account.error());
        if (!services_.setLogined) return promise.set(kvo::missingService("account state"));
        services_.setLogined(account.value()).then(this, [this, promise, account = account.value()](Result<bool> logined) {
            if (!logined.ok()) return promise.set(logined.error());
            if (!logined.value()) return promise.set(std::optional<Account>());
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

Future<Resp> KvoApi::sendSmsCode(const QString& mobile, SmsSceneEnum scene) {
    return envelope(withBody("POST", QStringLiteral("/app-api/member/auth/send-sms-code"),
                             {{"mobile", toJsonText(mobile)}, {"scene", static_cast<int>(scene)}}),
                    QStringLiteral("sendSmsCode："));
}

Future<Resp> KvoApi::resetPassword(const QString& mobile, const QString& code, const QString& password) {
    ClientRequest request = withBody(
        "PUT", QStringLiteral("/app-api/member/user/reset-password"),
        {{"mobile", toJsonText(mobile)}, {"password", toJsonText(password)}, {"code", toJsonText(code)}});
    request.headers.emplace_back("terminal", "3");
    return envelope(std::move(request), QStringLiteral("resetPassword："));
}

Future<Resp> KvoApi::updateUser(const std::optional<QString>& nickName, const std::optional<QString>& avatarUrl) {
    auto [future, promise] = Future<Resp>::make();
    envelope(withBody("PUT", QStringLiteral("/app-api/member/user/update"),
                      {{"nickname", nullableJson(nickName)}, {"avatar", nullableJson(avatarUrl)}}),
             QStringLiteral("updateUser："))
        .then(this, [this, promise, nickName, avatarUrl](Resp resp) {
            if (resp.isSuccess() && services_.saveUserInfo) services_.saveUserInfo(avatarUrl, nickName);
            promise.set(std::move(resp));
        });
    return future;
}

Future<Resp> KvoApi::logout() {
    return envelope(withoutBody("POST", QStringLiteral("/app-api/member/auth/logout")), QStringLiteral("logout："),
                    OrderedJson(""));
}

Future<bool> KvoApi::deleteUser() {
    auto [future, promise] = Future<bool>::make();
    exchange(withoutBody("DELETE", QStringLiteral("/app-api/member/auth/delete/user")), [promise](Result<Resp> answer) {
        if (!answer.ok()) {
            kvo::log().info(QStringLiteral("deleteUser error："), answer.error().message);
            return promise.set(false);
        }
        kvo::logAnswer(QStringLiteral("deleteUser："), answer.value());
        promise.set(answer->isSuccess() && answer->data.is_boolean() && answer->data.get<bool>());
    });
    return future;
}

Future<Resp> KvoApi::uploadFile(const QString& path) {
    Result<ClientRequest> request = uploadRequest(path);
    if (!request.ok()) {
        kvo::log().info(QStringLiteral("uploadFile error："), request.error().message);
        return ready(Resp::failure(request.error().message));
    }
    auto [future, promise] = Future<Resp>::make();
    envelope(std::move(request).value(), QStringLiteral("uploadFile：")).then(this, [promise](Resp resp) {
        if (resp.isSuccess()) {
            if (!resp.data.is_string()) return promise.set(Resp::failure(QStringLiteral("The upload's answer holds no file address")));
            kvo::log().info(QStringLiteral("upload success: ") + fromJsonText(resp.data));
        }
        promise.set(std::move(resp));
    });
    return future;
}

}  // namespace qm
