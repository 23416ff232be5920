/*
 * Turns the deployment into what the HTTP client needs, and always returns a setup. If the
 * deployment or the interceptor cannot be had, the address stays empty and the interceptor answers
 * every request with that error.
 */
#include "core/backend/backend_client_setup.h"

#include "core/foundation/logger.h"

namespace qm {
namespace {

RequestInterceptor refuseWith(const Error& error) {
    // The error is captured by value, because the interceptor may outlive the result the reference
    // points into.
    return [error](ClientRequest&) -> Status { return error; };
}

}  // namespace

BackendClientSetup backendClientSetup(const Result<BackendDeployment>& deployment, const QString& buildNumber,
                                      KvoApiIntercepter::AccessToken accessToken) {
    if (!deployment.ok()) {
        Logger(QStringLiteral("KvoApiIntercepter")).warning(QStringLiteral("The backend is not configured"), deployment.error().message);
        return {QString(), refuseWith(deployment.error()), QByteArray()};
    }
    Result<KvoApiIntercepter> intercepter = KvoApiIntercepter::create(*deployment, buildNumber, std::move(accessToken));
    if (!intercepter.ok()) return {QString(), refuseWith(intercepter.error()), QByteArray()};
    return {deployment->baseUrl,
            [intercepter = std::move(intercepter).value()](ClientRequest& request) { return intercepter.onRequest(request); },
            deployment->trustedCaPem};
}

}  // namespace qm
