/*
 * Reads the machine's network interfaces and keeps the published network state in step with them.
 * fetchLocalIp starts a timer whose ticks, like the system's connectivity reports, lead to
 * runChangeCheck. That check ranks a fresh snapshot and compares it with the published addresses;
 * on a difference it takes another snapshot, sets the state from it and emits announcementNeeded.
 * Snapshots come through source_, so a caller can supply its own reader in place of
 * readNetworkInterfaces.
 */
#include "core/lan/network_state_notifier.h"

#include "core/foundation/logger.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace qm {
namespace {

const Logger networkStateNotifierLog(QStringLiteral("NetworkInfo"));

// Several interface types share one kind, so a Ppp and a Phonet interface both count as mobile; a
// type without a case of its own becomes other.
ConnectionKind kindOf(QNetworkInterface::InterfaceType type) {
    switch (type) {
    case QNetworkInterface::Wifi: return ConnectionKind::wifi;
    case QNetworkInterface::Ethernet: return ConnectionKind::ethernet;
    case QNetworkInterface::Ppp:
    case QNetworkInterface::Phonet:
    case QNetworkInterface::Ieee80216: return ConnectionKind::mobile;
    case QNetworkInterface::Virtual: return ConnectionKind::vpn;
    default: return ConnectionKind::other;
    }
}

QString reportText(const QList<ConnectionKind>& kinds) {
    QStringList names;
    for (const ConnectionKind kind : kinds) names.append(connectionKindText(kind));
    return QStringLiteral("[%1]").arg(names.join(QStringLiteral(", ")));
}

}  // namespace

InterfaceSnapshot readNetworkInterfaces() {
    InterfaceSnapshot snapshot;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack)) continue;
        bool connected = false;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // An interface may carry several addresses; those skipped here do not make it count as
            // connected.
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal()) continue;
            const QString text = ip.toString();
            snapshot.addresses.append(text);
            // The first Wi-Fi address found wins; later ones go only into the address list.
            if (interface.type() == QNetworkInterface::Wifi && !snapshot.wifiAddress) snapshot.wifiAddress = text;
            connected = true;
        }
        // Kinds are compared after the mapping, so two Ethernet adapters and one Wi-Fi adapter
        // give two kinds, in the order first met.
        if (connected && !snapshot.kinds.contains(kindOf(interface.type()))) snapshot.kinds.append(kindOf(interface.type()));
    }
    return snapshot;
}

NetworkStateNotifier::NetworkStateNotifier(Source source, QObject* parent)
    : Notifier<NetworkState>({}, parent), source_(std::move(source)) {}

// A restart first drops the previous timer and report connections; otherwise one report would run
// the check once per earlier start. Destroying the timer also drops its pending single-shot
// connection. On the first start the connection handles are empty and disconnecting them does
// nothing.
void NetworkStateNotifier::fetchLocalIp() {
    poll_.reset();
    disconnect(reachability_);
    disconnect(medium_);

    poll_ = std::make_unique<QTimer>();
    poll_->setInterval(kPollIntervalMs);
    connect(poll_.get(), &QTimer::timeout, this, &NetworkStateNotifier::runChangeCheck);
    // The system's reports of a change come on top of the poll from its first tick on: their
    // backend is a plugin with libraries of its own, too slow to load on the way to the first
    // window. Until that tick the poll alone notices a change.
    connect(poll_.get(), &QTimer::timeout, this, &NetworkStateNotifier::watchSystemReports, Qt::SingleShotConnection);
    poll_->start();
    // The first check runs from the event loop, after this call has returned, instead of waiting 5
    // s for the first tick.
    QTimer::singleShot(0, this, &NetworkStateNotifier::runChangeCheck);
}

void NetworkStateNotifier::watchSystemReports() {
    // Without a backend the poll goes on alone.
    if (!QNetworkInformation::loadDefaultBackend()) return;
    QNetworkInformation* info = QNetworkInformation::instance();
    reachability_ = connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkStateNotifier::runChangeCheck);
    medium_ = connect(info, &QNetworkInformation::transportMediumChanged, this, &NetworkStateNotifier::runChangeCheck);
}

QStringList NetworkStateNotifier::rankedAddresses(const InterfaceSnapshot& snapshot) {
    const QStringList ranked = rankIpAddresses(snapshot.addresses, snapshot.wifiAddress);
    // The poll reads every 5 s; an unchanged list is not written again.
    if (ranked != lastLogged_) networkStateNotifierLog.info(QStringLiteral("Network state: %1").arg(addressListText(ranked)));
    lastLogged_ = ranked;
    return ranked;
}

QStringList NetworkStateNotifier::checkIPChanged() {
    const QStringList current = rankedAddresses(source_());
    const QStringList& known = state().localIps;
    // Order does not count: with equal sizes and every current address known, [A, B] equals [B,
    // A], while [A, C] against [A, B] fails on C.
    const bool same = current.size() == known.size() &&
                      std::all_of(current.begin(), current.end(), [&](const QString& ip) { return known.contains(ip); });
    return same ? QStringList() : current;
}

void NetworkStateNotifier::runChangeCheck() {
    const QStringList changed = checkIPChanged();
    if (changed.isEmpty()) return;
    // Logged before setState, which replaces the old list that this line reads from the state.
    networkStateNotifierLog.info(QStringLiteral("detected ip changed, new ipList: %1, old ipList: %2")
                 .arg(addressListText(changed), addressListText(state().localIps)));
    const InterfaceSnapshot snapshot = source_();
    setState(NetworkState{rankedAddresses(snapshot), true, connectionKindOf(snapshot.kinds)});
    networkStateNotifierLog.info(QStringLiteral("network changed: %1, %2").arg(reportText(snapshot.kinds), state().toString()));
    notifyDeviceNetworkChanged(changed);
}

bool NetworkStateNotifier::notifyDeviceNetworkChanged(const QStringList& addresses) {
    if (addresses.isEmpty()) return false;
    emit announcementNeeded(addresses);
    return true;
}

}  // namespace qm
