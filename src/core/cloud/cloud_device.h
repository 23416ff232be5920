#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"

#include <QString>

#include <optional>

namespace qm {

// One of the user's devices as the backend lists it. Every key is required and none may be null,
// except the model: a device that reported none reads as "".
struct CloudDevice {
    qint64 id = 0;  // the backend's row id
    QString uuid;
    QString did;
    QString ip;
    QString version;
    qint64 port = 0;
    bool https = false;
    QString fingerprint;
    QString alias;
    QString deviceModel;
    QString deviceType;  // a device type's name, in any letter case
    QString allIps;      // every address of the device as one text
    qint64 userId = 0;
    // Whether its messaging connection is open, from a backend whose list says so; none otherwise.
    std::optional<bool> online;

    bool operator==(const CloudDevice&) const = default;

    // The LAN view of it: addresses, protocol and names copied, the type read ignoring case.
    Device toDevice() const;

    OrderedJson toJson() const;
    static Result<CloudDevice> fromJson(const OrderedJson& json);
};

// This device as the backend registered it, with the messaging service's user signature.
struct ImStateData {
    Device device;
    QString token;  // a secret: never logged

    bool operator==(const ImStateData&) const = default;

    OrderedJson toJson() const;
};

}  // namespace qm
