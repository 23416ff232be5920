#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"
#include "core/foundation/wire_enums.h"

#include <QString>
#include <QStringList>

namespace qm {

// The body and the answer of the connect route.
struct ConnectDto {
    Device device;
    ConnectionType connectionType = ConnectionType::input;

    bool operator==(const ConnectDto&) const = default;
    QString toString() const;
    OrderedJson toJson() const;
    static Result<ConnectDto> fromJson(const OrderedJson& json);
};

// The text of the connection QR code; only written.
struct QRScanInfo {
    QString ip;
    qint64 port = 0;
    bool https = false;
    QString version;
    QStringList ips;

    bool operator==(const QRScanInfo&) const = default;
    OrderedJson toJson() const;  // "source" "kvo" and "type" "qr-connect" first
};

}  // namespace qm
