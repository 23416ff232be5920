#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"
#include "core/foundation/wire_enums.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// The discovery datagram: one UTF-8 JSON object with twelve keys, sent to the multicast group
// both as an announcement and as an answer to one.
struct MulticastDto {
    std::optional<QString> did;
    QString alias;
    std::optional<QString> version;
    std::optional<QString> deviceModel;
    std::optional<DeviceType> deviceType;  // a name outside the list is rejected
    QString fingerprint;
    std::optional<qint64> port;
    std::optional<ProtocolType> protocol;
    std::optional<bool> download;
    std::optional<bool> announcement;
    std::optional<bool> announce;  // always sent equal to `announcement`
    std::optional<QStringList> allIps;

    bool operator==(const MulticastDto&) const = default;
    QString toString() const;

    // Whether the sender asks listeners to answer.
    bool wantsAnswer() const { return announcement.value_or(false) || announce.value_or(false); }

    OrderedJson toJson() const;  // all twelve keys in order, absent values as null
    QByteArray toDatagram() const;
    static Result<MulticastDto> fromJson(const OrderedJson& json);
    static Result<MulticastDto> fromDatagram(const QByteArray& bytes);

    // The sender as a device at `sourceIp`; port and scheme default to the receiver's settings.
    Device toDevice(const QString& sourceIp, qint64 ownPort, bool ownHttps) const;
};

}  // namespace qm
