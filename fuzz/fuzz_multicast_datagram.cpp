// Feeds any bytes to the handler of one discovery datagram, as if they came from a peer. A
// datagram that names a peer must give a device at the address it came from.
#include "core/lan/multicast_datagram.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

const qm::ListenerFacts kFacts{QStringLiteral("own-fingerprint"), 53317, true};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString source = QStringLiteral("192.168.1.20");
    const qm::DatagramOutcome outcome = qm::readDatagram(bytes, source, kFacts);
    switch (outcome.kind) {
    case qm::DatagramOutcome::Kind::own:
        if (outcome.peer) violated("the own datagram carries a peer");
        break;
    case qm::DatagramOutcome::Kind::peer:
        if (!outcome.peer) violated("a peer datagram carries no device");
        if (outcome.peer->ip != source) violated("the peer is not at the address the datagram came from");
        (void)outcome.peer->toString();
        break;
    case qm::DatagramOutcome::Kind::invalid:
        if (outcome.error.isEmpty()) violated("a refused datagram has no reason");
        break;
    }
    // The same bytes from an address that is not IPv4 are always refused.
    if (qm::readDatagram(bytes, QStringLiteral("fe80::1"), kFacts).kind != qm::DatagramOutcome::Kind::invalid)
        violated("a datagram from an IPv6 source was taken");
    return 0;
}
