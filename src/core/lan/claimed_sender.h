#pragma once

#include "core/foundation/device.h"
#include "core/net/http_message.h"

#include <optional>

namespace qm {

// Whether a request that names a device id as its sender comes from that device: from an address
// of the device registered under the id and, when the server runs HTTPS, with the certificate
// that device is known by. Any device on the network can name any id in a body.
bool isClaimedSender(const std::optional<Device>& registered, const HttpRequest& request, bool https);

}  // namespace qm
