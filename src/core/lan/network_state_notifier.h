#pragma once

#include "core/foundation/notifier.h"
#include "core/lan/network_state.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

// One look at the network interfaces: every IPv4 address (no loopback, no link-local), the
// Wi-Fi address when there is one, and the kinds of the connected interfaces.
struct InterfaceSnapshot {
    std::optional<QString> wifiAddress;
    QStringList addresses;
    QList<ConnectionKind> kinds;
};

InterfaceSnapshot readNetworkInterfaces();

// This device's ranked addresses and connection kind. It looks at the interfaces when watching
// starts and every 5 s after (and on connectivity reports, where the platform gives them); each
// change of the address set publishes a new state and asks for an announcement.
class NetworkStateNotifier : public Notifier<NetworkState> {
    Q_OBJECT
public:
    using Source = std::function<InterfaceSnapshot()>;
    static constexpr int kPollIntervalMs = 5000;

    explicit NetworkStateNotifier(Source source = readNetworkInterfaces, QObject* parent = nullptr);

    // (Re)starts watching for address changes: a check at once, then a poll, joined by the
    // system's reports from the poll's first tick on.
    void fetchLocalIp();

    // The current ranked addresses when their set differs from the state's, else empty.
    QStringList checkIPChanged();

    // Asks for an announcement of a non-empty list of new addresses; false for an empty list.
    bool notifyDeviceNetworkChanged(const QStringList& addresses);

    // One change check, as a report or a poll tick runs it.
    void runChangeCheck();

    qint64 getMaxAutoDownloadSize(bool autoDownloadEnabled) const {
        return maxAutoDownloadSize(state().connectType, autoDownloadEnabled);
    }

signals:
    // The addresses changed: announce this device again (the multicast side listens).
    void announcementNeeded(const QStringList& addresses);

private:
    QStringList rankedAddresses(const InterfaceSnapshot& snapshot);
    void watchSystemReports();

    Source source_;
    QStringList lastLogged_;
    std::unique_ptr<QTimer> poll_;
    QMetaObject::Connection reachability_;
    QMetaObject::Connection medium_;
};

}  // namespace qm
