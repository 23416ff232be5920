#pragma once

#include "core/foundation/device.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qm {

// What the listener fixed when it started: this device's fingerprint and its own settings port
// and scheme, which stand in for a datagram's missing port and protocol.
struct ListenerFacts {
    QString fingerprint;
    qint64 port = 0;
    bool https = false;
};

// What one received datagram means. Exactly one of: this device's own datagram; a peer (with
// whether it asks for an answer); or an error text for the discovery log.
struct DatagramOutcome {
    enum class Kind { own, peer, invalid };
    Kind kind = Kind::invalid;
    std::optional<Device> peer;
    bool wantsAnswer = false;
    QString error;
};

// Reads one datagram that arrived from `sourceIp`. Works on any bytes (never throws), so that a
// hostile or broken datagram costs one log line and nothing else.
DatagramOutcome readDatagram(const QByteArray& bytes, const QString& sourceIp, const ListenerFacts& facts);

}  // namespace qm
