#pragma once

#include "core/backend/api_sign.h"
#include "core/backend/backend_deployment.h"
#include "core/foundation/aes_utils.h"
#include "core/foundation/result.h"
#include "core/net/client_request.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qm {

// Prepares every request of the backend client: the bearer token, the build number, the
// encryption label, a fresh sign, and the body replaced by its encrypted JSON text (a request
// without body sends the encryption of "null"). Paths compare as whole texts without the query.
class KvoApiIntercepter {
public:
    // The signed-in user's access token at the moment a request starts, if any.
    using AccessToken = std::function<std::optional<QString>()>;

    KvoApiIntercepter(AesUtils aes, ApiSign sign, QString cryptMethod, QString buildNumber, AccessToken accessToken);
    static Result<KvoApiIntercepter> create(const BackendDeployment& deployment, const QString& buildNumber,
                                            AccessToken accessToken);

    // Paths sent without the bearer token: sign-in, registration, password reset, SMS code, update data.
    static const QStringList& noTokenPaths();
    // Paths whose body goes out as it is: the file upload.
    static const QStringList& unencryptedPaths();

    // Fails when the body cannot be encrypted (a body streamed from a file, or a cipher failure).
    Status onRequest(ClientRequest& request) const;

private:
    AesUtils aes_;
    ApiSign sign_;
    QString cryptMethod_;
    QString buildNumber_;
    AccessToken accessToken_;
};

}  // namespace qm
