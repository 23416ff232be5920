#pragma once

#include <QHostAddress>
#include <QNetworkInterface>
#include <QStringList>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// One network interface with the UDP socket bound and joined for it.
struct SocketResult {
    QNetworkInterface interface;
    QStringList addresses;  // the interface's IPv4 addresses
    std::unique_ptr<QUdpSocket> socket;
};

using SocketSet = std::vector<SocketResult>;

// Makes a socket set for a group and a port (none: any free port). Replaceable in tests, which
// must not put datagrams on a real network.
using SocketFactory = std::function<SocketSet(const QHostAddress& group, std::optional<quint16> port)>;

// The interfaces with at least one IPv4 address that is neither loopback nor link-local, each
// with those addresses.
std::vector<std::pair<QNetworkInterface, QStringList>> multicastInterfaces();

// One socket per interface: bound to the IPv4 any-address at `port` (0 when none) with address
// reuse, time-to-live 1, the group joined on that interface, and that interface as the way out.
// On Linux the socket takes the group's datagrams of its own interface only, so a datagram is
// handled once even with several interfaces. An interface whose socket cannot be set up is
// skipped with a warning.
SocketSet getSockets(const QHostAddress& group, std::optional<quint16> port);

// "[a, b]": an address list as the discovery lines write it.
QString bracketed(const QStringList& addresses);

}  // namespace qm
