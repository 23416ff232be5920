#pragma once

#include "core/backend/backend_client_setup.h"
#include "core/net/curl_engine.h"
#include "core/net/http_client.h"

#include <memory>

namespace qm::test {

// The backend client as the program configures it (10 s to connect, the tenant header, the
// request pipeline), trusting the deployment's certificate authority.
inline std::shared_ptr<const HttpClient> makeBackendClient(const BackendDeployment& deployment,
                                                           KvoApiIntercepter::AccessToken accessToken,
                                                           std::shared_ptr<CurlEngine> engine) {
    const BackendClientSetup setup = backendClientSetup(deployment, QStringLiteral("77"), std::move(accessToken));
    HttpClientConfig config;
    config.connectTimeout = std::chrono::seconds(10);
    config.baseUrl = setup.baseUrl;
    config.defaultHeaders = {{"tenant-id", "1"}};
    config.interceptor = setup.interceptor;
    config.tls.trustedCaPem = setup.trustedCaPem;
    return std::make_shared<const HttpClient>(config, std::move(engine));
}

}  // namespace qm::test
