/*
 * Decides whether a device's fingerprint can serve as a certificate pin, and if so sets it on the
 * outgoing request.
 */
#include "core/lan/known_peer.h"

#include <QRegularExpression>

namespace qm {

bool isPinned(const Device& device) {
    // A SHA-256 digest is 32 bytes, hence 64 hex digits.
    static const QRegularExpression sha256Hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return device.https && sha256Hex.match(device.fingerprint).hasMatch();
}

ClientRequest toKnownPeer(ClientRequest request, const Device& device) {
    if (isPinned(device)) request.peerFingerprint = device.fingerprint;
    return request;
}

}  // namespace qm
