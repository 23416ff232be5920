#pragma once

#include "core/foundation/device.h"
#include "core/net/client_request.h"

namespace qm {

// `request` to `device`, which over HTTPS must then present the certificate whose fingerprint the
// device is known by (from its announcement, its answers or the device history); a man in the
// middle on the LAN would otherwise go unseen. A device without a certificate fingerprint (over
// plain HTTP it is a random text) is reached as before.
ClientRequest toKnownPeer(ClientRequest request, const Device& device);

}  // namespace qm
