/*
 * Sends the account and profile requests. Most go through envelope, which logs them and turns
 * failures into a Resp; deleteUser takes exchange directly because it reduces the answer to a
 * bool. The upload builds its own multipart body, which goes out as built because the interceptor
 * lists that path as unencrypted.
 */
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

// The multipart form of the avatar upload: one field "file" named after the file.
Result<ClientRequest> uploadRequest(const QString& path) {
    // The file is read here, before any request exists, so an unreadable path fails without
    // touching the network. Its whole content is held in memory as part of the body.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString())};
    }
    // The boundary must not occur inside the file's bytes; a fresh random id for each upload makes
    // that practically impossible.
    const QByteArray boundary = "----quillmoss" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray name = QFileInfo(path).fileName().toUtf8();
    // A quote would end the quoted filename early and a line break would end the header line, so
    // they are escaped: a"b.png is sent as a%22b.png.
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
                      "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    body += file.readAll();
    // The line break before the boundary belongs to the delimiter, not to the file, so the content
    // arrives without extra bytes. The two closing dashes mark the end of the form.
    body += "\r\n--" + boundary + "--\r\n";
    ClientRequest request = ClientRequest::post(QStringLiteral("/app-api/infra/file/upload"), body,
                                                "multipart/form-data; boundary=" + boundary);
    // A picture may take longer than an ordinary request over a slow line: it ends once no byte moves.
    request.bounds = RequestBounds{dio_bounds::backend.connect, dio_bounds::backend.idle, TimeLimit::none(),
                                   dio_bounds::backend.answer};
    return request;
}

}  // namespace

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
            // saveUserInfo takes the avatar first and the nickname second, the reverse of
            // updateUser. Both have the same type, so the compiler would not notice a swap. It is
            // called before the promise is set, so whoever waits on the update continues after
            // that call.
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
        // The type is tested before get, which throws on a value that is not a boolean. A success
        // with a null payload therefore gives false.
        promise.set(answer->isSuccess() && answer->data.is_boolean() && answer->data.get<bool>());
    });
    return future;
}

Future<Resp> KvoApi::uploadFile(const QString& path) {
    Result<ClientRequest> request = uploadRequest(path);
    if (!request.ok()) {
        kvo::log().info(QStringLiteral("uploadFile error："), request.error().message);
        // Nothing was sent, so the caller gets a future that is already complete, with the same
        // kind of failure as a request that went wrong.
        return ready(Resp::failure(request.error().message));
    }
    auto [future, promise] = Future<Resp>::make();
    envelope(std::move(request).value(), QStringLiteral("uploadFile：")).then(this, [promise](Resp resp) {
        if (resp.isSuccess()) {
            // Checked here so that callers may read data as text whenever the result is a success.
            // A failed answer skips this block and is passed on unchanged.
            if (!resp.data.is_string()) return promise.set(Resp::failure(QStringLiteral("The upload's answer holds no file address")));
            kvo::log().info(QStringLiteral("upload success: ") + fromJsonText(resp.data));
        }
        promise.set(std::move(resp));
    });
    return future;
}

}  // namespace qm
