#include "core/lan/known_peer.h"

#include <QRegularExpression>

namespace qm {

ClientRequest toKnownPeer(ClientRequest request, const Device& device) {
    static const QRegularExpression sha256Hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (device.https && sha256Hex.match(device.fingerprint).hasMatch()) request.peerFingerprint = device.fingerprint;
    return request;
}

}  // namespace qm
