#pragma once

#include "core/lan/connect_dto.h"
#include "core/foundation/device.h"
#include "core/lan/network_state.h"
#include "core/lan/server_state.h"

#include <QString>

namespace qm {

// What this device's connection QR code tells a reader: its address and protocol version, the
// running server's port and HTTPS flag, and every local address, best first.
QRScanInfo makeQRScanInfo(const Device& self, const ServerState& server, const NetworkState& network);

// The code's text: the record as compact JSON, keys in their fixed order.
QString qrScanText(const QRScanInfo& info);

}  // namespace qm
