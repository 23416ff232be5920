/*
 * Filters the addresses found in LAN records down to plain IPv4 text. isOctet judges one dotted
 * part and isIpv4Literal asks for exactly four of them. The other two functions build on that: one
 * also admits the placeholder, the other sorts a list.
 */
#include "core/foundation/wire_address.h"

#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"

namespace qm {
namespace {

const Logger wireAddressLog(QStringLiteral("WireAddress"));

const QString kPlaceholder = QStringLiteral("-");

bool isOctet(QStringView part) {
    // Caps the part at three characters, so toInt below cannot overflow; "10..0.7" fails here on
    // its empty part.
    if (part.isEmpty() || part.size() > 3) return false;
    for (const QChar c : part) {
        if (c < u'0' || c > u'9') return false;
    }
    // "0" passes but "07" does not, so each octet has a single spelling.
    if (part.size() > 1 && part.front() == u'0') return false;
    return part.toInt() <= 255;
}

}  // namespace

bool isIpv4Literal(const QString& text) {
    const QList<QStringView> parts = QStringView(text).split(u'.');
    if (parts.size() != 4) return false;
    for (const QStringView part : parts) {
        if (!isOctet(part)) return false;
    }
    return true;
}

bool isWireAddress(const QString& text) { return text == kPlaceholder || isIpv4Literal(text); }

QStringList keepIpv4Addresses(const QStringList& addresses, const QString& recordName) {
    QStringList kept;
    kept.reserve(addresses.size());
    const QString* firstDropped = nullptr;
    for (const QString& address : addresses) {
        if (isIpv4Literal(address)) kept.append(address);
        else if (!firstDropped) firstDropped = &address;
    }
    // One line per record, however many entries a peer made up.
    if (firstDropped) {
        // The peer's text is filled in last, so a "%2" inside it is not taken for a placeholder.
        wireAddressLog.warning(QStringLiteral("%1: dropped %2 of %3 addresses that are not IPv4 addresses, the first \"%4\"")
                        .arg(recordName)
                        .arg(addresses.size() - kept.size())
                        .arg(addresses.size())
                        .arg(peerText(*firstDropped)));
    }
    return kept;
}

}  // namespace qm
