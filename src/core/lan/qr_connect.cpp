/*
 * Gathers the device, server and network values into one record and turns it into the code's JSON
 * text.
 */
#include "core/lan/qr_connect.h"

namespace qm {

QRScanInfo makeQRScanInfo(const Device& self, const ServerState& server, const NetworkState& network) {
    return QRScanInfo{self.ip, server.port, server.https, self.version, network.localIps};
}

QString qrScanText(const QRScanInfo& info) { return QString::fromStdString(info.toJson().dump()); }

}  // namespace qm
