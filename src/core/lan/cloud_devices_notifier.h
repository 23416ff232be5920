#pragma once

#include "core/foundation/device.h"
#include "core/foundation/result.h"

#include <QString>

#include <optional>

namespace qm {

// The signed-in user's own devices as the LAN layer asks about them; the cloud layer answers.
class CloudDevicesNotifier {
public:
    virtual ~CloudDevicesNotifier() = default;
    // True when the user is signed in and one of their devices has the device's did.
    virtual Result<bool> isMyDevice(const Device& device) const = 0;
    // The certificate fingerprint the backend recorded for the user's device with that id, when
    // it recorded one: what a peer claiming that id must prove with its TLS certificate.
    virtual std::optional<QString> provenFingerprint(const QString& did) const = 0;
};

}  // namespace qm
