/*
 * Decides which texts count as IPv4 addresses and filters lists down to them, logging what is
 * dropped.
 */
#include "core/lan/wire_address.h"

#include "core/foundation/logger.h"

namespace qm {
namespace {

const Logger log(QStringLiteral("WireAddress"));

const QString kPlaceholder = QStringLiteral("-");

bool isOctet(QStringView part) {
    if (part.isEmpty() || part.size() > 3) return false;
    for (const QChar c : part) {
        // Compared with ASCII digits, as Unicode has other digit characters.
        if (c < u'0' || c > u'9') return false;
    }
    // "0" passes but "01" does not, so each number has one spelling.
    if (part.size() > 1 && part.front() == u'0') return false;
    return part.toInt() <= 255;
}

}  // namespace

bool isIpv4Literal(const QString& text) {
    // Empty parts are kept by the split: "1..2.3" has four parts and fails on the empty one.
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
    for (const QString& address : addresses) {
        // The placeholder is dropped here too, and the logged text is cut to 64 characters.
        if (isIpv4Literal(address)) kept.append(address);
        else log.warning(QStringLiteral("%1: dropped the address \"%2\", which is not an IPv4 address")
                             .arg(recordName, address.left(64)));
    }
    return kept;
}

}  // namespace qm
