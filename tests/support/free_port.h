#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace qm::test {

// A port of the loopback `address` that was free a moment ago (0 when none could be had); another
// program may still take it before the caller listens on it.
inline quint16 freePort(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
    QTcpServer probe;
    if (!probe.listen(address, 0)) return 0;
    return probe.serverPort();
}

}  // namespace qm::test
