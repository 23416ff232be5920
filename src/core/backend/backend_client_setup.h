#pragma once

#include "core/backend/backend_deployment.h"
#include "core/backend/kvo_api_intercepter.h"
#include "core/net/dio_collection.h"

namespace qm {

// The backend client's address, authorities and interceptor for `deployment`. Without a usable
// deployment every backend request fails before it is sent, with the reason.
BackendClientSetup backendClientSetup(const Result<BackendDeployment>& deployment, const QString& buildNumber,
                                      KvoApiIntercepter::AccessToken accessToken);

}  // namespace qm
