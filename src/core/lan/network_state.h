#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// The kind of connection this device has.
enum class ConnectionKind { wifi, ethernet, mobile, bluetooth, vpn, other, none };

QString connectionKindText(ConnectionKind kind);  // "ConnectionKind.wifi", for log lines

// This device's IPv4 addresses on the local networks, best first, and its kind of connection.
struct NetworkState {
    QStringList localIps;
    bool initialized = false;  // turns true with the first observed change
    ConnectionKind connectType = ConnectionKind::none;

    bool operator==(const NetworkState&) const = default;
    QString toString() const;
};

// Ranks `addresses` with `preferred` (the Wi-Fi address) first, unless it ends in ".1": then
// every address that does not end in ".1" comes before it. Equal ranks keep their order.
QStringList rankIpAddresses(const QStringList& addresses, const std::optional<QString>& preferred);

// The last part of an address: "23" for 192.168.1.23; screens show a device as "#23".
QString visualId(const QString& address);

// One kind for a connectivity report: wifi, ethernet, mobile, bluetooth in this order of
// priority, other for anything else.
ConnectionKind connectionKindOf(const QList<ConnectionKind>& report);

// The largest file the cloud layer downloads by itself on this connection, in bytes.
qint64 maxAutoDownloadSize(ConnectionKind kind, bool autoDownloadEnabled);

// "[a, b]", the way address lists appear in log lines.
QString addressListText(const QStringList& addresses);

}  // namespace qm
