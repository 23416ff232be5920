/*
 * Opens the UDP sockets that carry multicast datagrams, one for each network interface with a
 * usable IPv4 address. multicastInterfaces() picks the interfaces, and getSockets() takes each one
 * through bind, socket options and group join in that order. A failed bind, receive option or join
 * costs that interface its socket while the loop goes on. The returned set owns its sockets and
 * can be empty.
 */
#include "core/lan/multicast_sockets.h"

#include "core/foundation/logger.h"

#include <QNetworkAddressEntry>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qm {
namespace {

const Logger multicastSocketsLog(QStringLiteral("Multicast"));

bool usableAddress(const QHostAddress& address) {
    return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && !address.isLinkLocal();
}

// Without this, Linux hands a socket bound to the any-address the group's datagrams of every
// interface that joined it, so each datagram would arrive once per socket.
std::optional<QString> receiveOwnInterfaceOnly(const QUdpSocket& socket) {
#ifdef IP_MULTICAST_ALL
    const int off = 0;
    if (setsockopt(static_cast<int>(socket.socketDescriptor()), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0)
        return QStringLiteral("IP_MULTICAST_ALL: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
#else
    // Platforms without the option report success, so getSockets() goes on to the join.
    Q_UNUSED(socket);
#endif
    return std::nullopt;
}

}  // namespace

QString bracketed(const QStringList& addresses) {
    return QLatin1Char('[') + addresses.join(QStringLiteral(", ")) + QLatin1Char(']');
}

std::vector<std::pair<QNetworkInterface, QStringList>> multicastInterfaces() {
    std::vector<std::pair<QNetworkInterface, QStringList>> result;
    // An interface with several addresses gives one entry, so it gets one socket and joins the
    // group once.
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        QStringList addresses;
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            if (usableAddress(entry.ip())) addresses.append(entry.ip().toString());
        if (!addresses.isEmpty()) result.emplace_back(interface, addresses);
    }
    return result;
}

SocketSet getSockets(const QHostAddress& group, std::optional<quint16> port) {
    SocketSet sockets;
    for (auto& [interface, addresses] : multicastInterfaces()) {
        auto socket = std::make_unique<QUdpSocket>();
        std::optional<QString> failure;
        // With a given port, the sockets of this loop bind the same address and port, so without
        // sharing the second bind would fail. With no port, 0 lets the system pick one for each
        // socket, and the ports can differ.
        if (!socket->bind(QHostAddress::AnyIPv4, port.value_or(0),
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            failure = socket->errorString();
        } else {
            // The options need the descriptor that bind() creates, so they come after it. A
            // time-to-live of 1 keeps datagrams from passing a router.
            failure = receiveOwnInterfaceOnly(*socket);
            socket->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(1));
            socket->setMulticastInterface(interface);
            // An earlier failure skips the join, so its reason is the one logged.
            if (!failure && !socket->joinMulticastGroup(group, interface)) failure = socket->errorString();
        }
        if (failure) {
            multicastSocketsLog.warning(QStringLiteral("Could not bind UDP multicast port (ip: %1, group: %2, port: %3)")
                            .arg(bracketed(addresses), group.toString(),
                                 port ? QString::number(*port) : QStringLiteral("null")),
                        *failure);
            continue;
        }
        sockets.push_back(SocketResult{interface, addresses, std::move(socket)});
    }
    return sockets;
}

}  // namespace qm
