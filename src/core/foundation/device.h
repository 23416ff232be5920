#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/foundation/wire_enums.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// A peer as the LAN and cloud layers see it, and this device's own description. A value: copy it
// and change fields to make a changed record.
struct Device {
    std::optional<QString> did;
    QString ip;  // "-" marks a placeholder without a LAN address
    QString version;
    qint64 port = 0;  // -1 marks a placeholder
    bool https = false;
    QString fingerprint;
    QString alias;
    std::optional<QString> deviceModel;
    DeviceType deviceType = DeviceType::desktop;
    bool download = false;
    std::optional<ConnectionType> connectType;
    std::optional<qint64> state;  // 1 online, -1 offline; set only for the device lists
    std::optional<QStringList> allIps;
    std::optional<QString> uuid;

    bool operator==(const Device&) const = default;

    // `allIps` joined by ","; `ip` when there are none.
    QString showAllIPs() const;
    bool hasMultiIPs() const { return allIps && allIps->size() > 1; }
    bool isValidDevice() const;
    bool isSameDevice(const Device& other) const;

    // Every field with its value, in field order; for log lines.
    QString toString() const;

    OrderedJson toJson() const;
    // Rejects the record when a key breaks its rule, and when `ip` is neither an IPv4 address
    // nor "-"; `allIps` entries that are not IPv4 addresses are dropped.
    static Result<Device> fromJson(const OrderedJson& json);

    // Absent: empty; with ",": its parts; otherwise the text alone.
    static QStringList toIPList(const std::optional<QString>& text);
};

size_t qHash(const Device& device, size_t seed = 0);

}  // namespace qm
