/*
 * Ranks addresses, turns network values into text and derives a download limit from the kind of
 * connection. The functions keep no state between calls. rankIpAddresses() builds the candidate
 * list and hands it to sortedByRank(), where rankOf() decides the order.
 */
#include "core/lan/network_state.h"

#include <algorithm>

namespace qm {
namespace {

int rankOf(const QString& address, const std::optional<QString>& preferred) {
    if (preferred && address == *preferred) return 10;
    return address.endsWith(QStringLiteral(".1")) ? 0 : 1;
}

QStringList sortedByRank(QStringList addresses, const std::optional<QString>& preferred) {
    std::stable_sort(addresses.begin(), addresses.end(), [&](const QString& a, const QString& b) {
        return rankOf(a, preferred) > rankOf(b, preferred);
    });
    return addresses;
}

}  // namespace

QString connectionKindText(ConnectionKind kind) {
    switch (kind) {
    case ConnectionKind::wifi: return QStringLiteral("ConnectionKind.wifi");
    case ConnectionKind::ethernet: return QStringLiteral("ConnectionKind.ethernet");
    case ConnectionKind::mobile: return QStringLiteral("ConnectionKind.mobile");
    case ConnectionKind::bluetooth: return QStringLiteral("ConnectionKind.bluetooth");
    case ConnectionKind::vpn: return QStringLiteral("ConnectionKind.vpn");
    case ConnectionKind::other: return QStringLiteral("ConnectionKind.other");
    case ConnectionKind::none: return QStringLiteral("ConnectionKind.none");
    }
    // Reached for a value outside the enumerators.
    return QStringLiteral("ConnectionKind.other");
}

QString NetworkState::toString() const {
    return QStringLiteral("NetworkState(localIps: %1, initialized: %2, connectType: %3)")
        .arg(addressListText(localIps), initialized ? QStringLiteral("true") : QStringLiteral("false"),
             connectionKindText(connectType));
}

QStringList rankIpAddresses(const QStringList& addresses, const std::optional<QString>& preferred) {
    if (!preferred) return sortedByRank(addresses, std::nullopt);
    if (addresses.isEmpty()) return {*preferred};
    // Starting with the preferred address puts it ahead of equal ranks, and the loop then drops
    // duplicates.
    QStringList withPreferred{*preferred};
    for (const QString& address : addresses) {
        if (!withPreferred.contains(address)) withPreferred.append(address);
    }
    if (preferred->endsWith(QStringLiteral(".1"))) return sortedByRank(withPreferred, std::nullopt);
    return sortedByRank(withPreferred, preferred);
}

// Without a dot lastIndexOf() gives -1, so the whole text is returned.
QString visualId(const QString& address) { return address.mid(address.lastIndexOf(u'.') + 1); }

ConnectionKind connectionKindOf(const QList<ConnectionKind>& report) {
    // The order here decides, not the report's: vpn with wifi gives wifi, while vpn alone or an
    // empty report gives other.
    for (const ConnectionKind kind :
         {ConnectionKind::wifi, ConnectionKind::ethernet, ConnectionKind::mobile, ConnectionKind::bluetooth}) {
        if (report.contains(kind)) return kind;
    }
    return ConnectionKind::other;
}

qint64 maxAutoDownloadSize(ConnectionKind kind, bool autoDownloadEnabled) {
    if (!autoDownloadEnabled) return 0;
    // 200 MiB (200 * 1024 * 1024 bytes) for these two; the other kinds, none included, get 1 MiB.
    if (kind == ConnectionKind::wifi || kind == ConnectionKind::ethernet) return 209715200;
    return 1048576;
}

QString addressListText(const QStringList& addresses) {
    return QStringLiteral("[%1]").arg(addresses.join(QStringLiteral(", ")));
}

}  // namespace qm
