/*
 * Lists the neighbours of a local IPv4 address as text, without checking that any of them exists.
 */
#include "core/lan/subnet_targets.h"

#include "core/foundation/wire_address.h"

namespace qm {

QStringList subnetTargets(const QString& localIp) {
    if (!isIpv4Literal(localIp)) return {};
    const QString prefix = localIp.section(QLatin1Char('.'), 0, 2) + QLatin1Char('.');
    QStringList targets;
    // A local address ending in .7 yields 255 entries: .0 to .6, then .8 to .255.
    for (int host = 0; host <= 255; ++host) {
        const QString address = prefix + QString::number(host);
        if (address != localIp) targets.append(address);
    }
    return targets;
}

}  // namespace qm
