/*
 * Turns a drive entry into a WebDAV client on the shared connections.
 */
#include "core/drive/user_pan_state.h"

namespace qm {

std::optional<WebDavClient> UserPanState::getClient(const DriveConnections& connections) const {
    const std::optional<QString> url = data->effectiveServerUrl();
    if (!url || !pass) return std::nullopt;
    // The client keeps the bare `schemes` pointer, so that memory must outlive it.
    return WebDavClient({data->uuid, *url, data->account, *pass}, connections.engine, connections.schemes);
}

}  // namespace qm
