/*
 * Prepares each backend request just before it is sent. onRequest adds the bearer token where the
 * route takes one, then the build, label and sign headers, and finally encrypts the body unless
 * the route is listed as unencrypted. An error at any step is returned in place of success, and
 * the body is replaced only after its encryption has worked.
 */
#include "core/backend/kvo_api_intercepter.h"

#include "core/foundation/logger.h"

#include <QUrl>

namespace qm {
namespace {

const Logger kvoApiIntercepterLog(QStringLiteral("KvoApiIntercepter"));

// Header names are case-insensitive, so an earlier "authorization" is removed before
// "Authorization" is added, and the header is not sent twice.
void setHeader(HeaderList& headers, const QByteArray& name, const QByteArray& value) {
    std::erase_if(headers, [&name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.emplace_back(name, value);
}

}  // namespace

KvoApiIntercepter::KvoApiIntercepter(AesUtils aes, ApiSign sign, QString cryptMethod, QString buildNumber,
                                     AccessToken accessToken)
    : aes_(std::move(aes)),
      sign_(std::move(sign)),
      cryptMethod_(std::move(cryptMethod)),
      buildNumber_(std::move(buildNumber)),
      accessToken_(std::move(accessToken)) {}

Result<KvoApiIntercepter> KvoApiIntercepter::create(const BackendDeployment& deployment, const QString& buildNumber,
                                                    AccessToken accessToken) {
    // One cipher, made from the request key, serves both the bodies and the sign. A key it refuses
    // stops the creation here, so an existing interceptor has a usable cipher.
    const Result<AesUtils> aes = AesUtils::create(deployment.requestKey);
    if (!aes.ok()) return aes.error();
    return KvoApiIntercepter(aes.value(), ApiSign(aes.value(), deployment.signCode, deployment.signConstant, buildNumber),
                             deployment.cryptMethod, buildNumber, std::move(accessToken));
}

const QStringList& KvoApiIntercepter::noTokenPaths() {
    // Matched as whole paths, so a trailing slash or a longer path does not count.
    // KvoApi::carriesToken reads this list too, and a route added here changes both.
    static const QStringList paths{
        QStringLiteral("/app-api/member/auth/login"),        QStringLiteral("/app-api/member/auth/sms-login"),
        QStringLiteral("/app-api/member/user/reset-password"), QStringLiteral("/app-api/member/auth/send-sms-code"),
        QStringLiteral("/app-api/kvo/api/get-app-update-data"),
    };
    return paths;
}

const QStringList& KvoApiIntercepter::unencryptedPaths() {
    static const QStringList paths{QStringLiteral("/app-api/infra/file/upload")};
    return paths;
}

Status KvoApiIntercepter::onRequest(ClientRequest& request) const {
    // Host and query are dropped, so a route matches the lists whatever its parameters, and the
    // log line shows no query values.
    const QString path = QUrl(request.url).path();
    kvoApiIntercepterLog.info(QStringLiteral("onRequest: ") + path);

    if (!noTokenPaths().contains(path) && accessToken_) {
        // The token is asked for on each request, so a new sign-in takes effect without rebuilding
        // the client. Without a token the request still goes out, just with no Authorization set
        // here.
        if (const std::optional<QString> token = accessToken_()) {
            setHeader(request.headers, "Authorization", "Bearer " + token->toUtf8());
        }
    }
    setHeader(request.headers, "appVersion", buildNumber_.toUtf8());
    setHeader(request.headers, "cryptMethod", cryptMethod_.toUtf8());
    // Made anew for each request because the sign contains the current time.
    const Result<QString> sign = sign_.generateSign();
    if (!sign.ok()) return sign.error();
    setHeader(request.headers, "sign", sign.value().toLatin1());

    if (unencryptedPaths().contains(path)) {
        // Leaves before the encryption below, so the body goes out as the caller built it; the
        // token and the sign are already set.
        setHeader(request.headers, "dataEncrypted", "false");
        return {};
    }
    setHeader(request.headers, "dataEncrypted", "true");
    // A request without a body is sent as the encrypted text null, JSON's empty value, so the
    // receiver can decrypt and parse it like any other.
    QString plain = QStringLiteral("null");
    if (const auto* bytes = std::get_if<QByteArray>(&request.body)) {
        plain = QString::fromUtf8(*bytes);
    } else if (std::holds_alternative<FileBody>(request.body)) {
        // Encryption needs the whole text in memory, so a streamed file is refused here; it can
        // pass only on a path listed as unencrypted.
        return Error{QStringLiteral("A backend request body streamed from a file cannot be encrypted: ") + path};
    }
    const Result<QString> encrypted = aes_.encrypt(plain);
    if (!encrypted.ok()) return encrypted.error();
    request.body = encrypted.value().toLatin1();
    return {};
}

}  // namespace qm
