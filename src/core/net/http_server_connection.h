// Serving one client connection. Included only by the server's own files.
#pragma once

#include "core/net/http_server_core.h"
#include "core/net/http_server_stream.h"

#include <memory>

namespace qm::httpserver {

// Starts serving `stream` unless the server is at its cap with every connection busy; the server
// closes it when it stops. Server thread only.
void startConnection(const std::shared_ptr<ServerCore>& core, std::unique_ptr<ServerStream> stream);

}  // namespace qm::httpserver
