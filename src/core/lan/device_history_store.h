#pragma once

#include "core/foundation/result.h"
#include "core/lan/device.h"

#include <vector>

namespace qm {

class PreferenceStore;

// The devices met so far, kept in the preference store as a list of Device JSON texts, oldest
// first, so that the nearby list survives a restart.
class DeviceHistoryStore {
public:
    explicit DeviceHistoryStore(PreferenceStore& store) : store_(store) {}

    // Entries that do not read as a Device are skipped.
    std::vector<Device> getDeviceHistory() const;
    // Removes the first stored device with the same did (when the stored one has one) or the
    // same fingerprint, appends `device` and writes the list.
    Status setDevice(const Device& device);
    // Removes the first stored device that matches as above and writes the list.
    Status removeDevice(const Device& device);

private:
    PreferenceStore& store_;
};

}  // namespace qm
