#pragma once

#include "core/backend/backend_client_setup.h"
#include "core/net/curl_engine.h"
#include "core/net/dio_collection.h"
#include "core/net/http_client.h"

#include <memory>

namespace qm::test {

// The backend client as the program configures it (its bounds, the tenant header, the request
// pipeline), trusting the deployment's certificate authority.
inline std::shared_ptr<const HttpClient> makeBackendClient(const BackendDeployment& deployment,
                                                           KvoApiIntercepter::AccessToken accessToken,
                                                           std::shared_ptr<CurlEngine> engine,
                                                           const RequestBounds& bounds = dio_bounds::backend) {
    const BackendClientSetup setup = backendClientSetup(deployment, QStringLiteral("77"), std::move(accessToken));
    return std::make_shared<const HttpClient>(backendClientConfig(setup, bounds), std::move(engine));
}

}  // namespace qm::test
