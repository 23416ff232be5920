/*
 * Turns the nearby devices into the LAN section's rows by filtering and marking them, then sorting
 * them, and only then dropping repeats, so that of several entries for one device the online one
 * survives, or between equals the one with the newer conversation.
 */
#include "ui/connections/lan_device_list.h"

#include <algorithm>

namespace qm {
namespace {

struct Entry {
    Device device;
    std::optional<QDateTime> newest;
};

// Online before offline; then the newer conversation first, one with messages before one without.
bool sortsBefore(const Entry& a, const Entry& b) {
    const qint64 stateA = a.device.state.value_or(-1);
    const qint64 stateB = b.device.state.value_or(-1);
    if (stateA != stateB) return stateA > stateB;
    if (a.newest && b.newest) return *a.newest > *b.newest;
    // Two entries without messages sort before each other in neither direction, as a strict
    // ordering requires, and the stable sort then leaves them in the order of the input.
    return a.newest.has_value() && !b.newest.has_value();
}

}  // namespace

std::vector<Device> buildLanDeviceList(const NearbyDevicesState& nearby, const LanListContext& context) {
    std::vector<Entry> entries;
    entries.reserve(nearby.devices.size());
    for (const auto& [key, known] : nearby.devices) {
        if (known.did && context.isOwnCloudDevice && context.isOwnCloudDevice(*known.did)) continue;
        Device device = known;
        // Overwrites whatever state the copied device carried.
        device.state = nearby.onlineFPs.contains(device.fingerprint) ? 1 : -1;
        std::optional<QDateTime> newest = context.newestMessageTime ? context.newestMessageTime(device) : std::nullopt;
        entries.push_back({std::move(device), std::move(newest)});
    }
    std::stable_sort(entries.begin(), entries.end(), sortsBefore);

    std::vector<Device> kept;
    kept.reserve(entries.size());
    for (Entry& entry : entries) {
        const bool seen = std::any_of(kept.begin(), kept.end(),
                                      [&entry](const Device& earlier) { return earlier.isSameDevice(entry.device); });
        if (!seen) kept.push_back(std::move(entry.device));
    }
    return kept;
}

}  // namespace qm
