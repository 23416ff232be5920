/*
 * Sorts one received datagram into own, peer or invalid: the source address is checked first, then
 * the JSON, then the fingerprint.
 */
#include "core/lan/multicast_datagram.h"

#include "core/lan/multicast_dto.h"
#include "core/foundation/wire_address.h"

namespace qm {

DatagramOutcome readDatagram(const QByteArray& bytes, const QString& sourceIp, const ListenerFacts& facts) {
    DatagramOutcome outcome;
    // The address decides where answers go; only a plain IPv4 source is taken.
    if (!isIpv4Literal(sourceIp)) {
        outcome.error = QStringLiteral("Datagram from an address that is not IPv4: %1").arg(sourceIp);
        return outcome;
    }
    const Result<MulticastDto> dto = MulticastDto::fromDatagram(bytes);
    if (!dto) {
        outcome.error = dto.error().message;
        return outcome;
    }
    // Multicast can loop a device's own datagrams back to it, so this comparison comes before a
    // peer is built; otherwise this device would discover itself.
    if (dto->fingerprint == facts.fingerprint) {
        outcome.kind = DatagramOutcome::Kind::own;
        return outcome;
    }
    outcome.kind = DatagramOutcome::Kind::peer;
    outcome.peer = dto->toDevice(sourceIp, facts.port, facts.https);
    outcome.wantsAnswer = dto->wantsAnswer();
    return outcome;
}

}  // namespace qm
