/*
 * Holds the list of nearby devices in memory and passes recorded and removed devices on to the
 * persistence service. The constructor fills the list from the stored history with nobody online;
 * after that, record() replaces or adds an entry under the key that keyFor() picks. Who is online
 * is kept apart as a set of fingerprints, so clearFoundDevices() and markOffline() leave the list
 * itself unchanged.
 */
#include "core/lan/nearby_devices_notifier.h"

#include "core/settings/persistence_service.h"

#include <algorithm>

namespace qm {
namespace {

// A host that makes up identities must not grow the list without end: the list keeps as many
// devices as the device history, and the one known longest that is not online goes first.
void forgetOldest(NearbyDevicesState& s) {
    // A replaced entry keeps its place, so the first offline match is the one known longest.
    // record() marks the new device online before calling this, so the search passes over it.
    auto oldest = std::find_if(s.devices.begin(), s.devices.end(),
                               [&](const auto& entry) { return !s.onlineFPs.contains(entry.second.fingerprint); });
    // With everyone online the first entry goes; the list must not be empty here.
    if (oldest == s.devices.end()) oldest = s.devices.begin();
    s.onlineFPs.remove(oldest->second.fingerprint);
    s.devices.erase(oldest);
}

}  // namespace

const Device* NearbyDevicesState::find(const QString& key) const {
    for (const auto& [k, device] : devices)
        if (k == key) return &device;
    return nullptr;
}

NearbyDevicesNotifier::NearbyDevicesNotifier(PersistenceService& persistence, NearbyDiscovery discovery, QObject* parent)
    : Notifier<NearbyDevicesState>(NearbyDevicesState{}, parent),
      persistence_(persistence),
      discovery_(std::move(discovery)) {
    // tryClaim() reads this clock, and its elapsed time means nothing until it is started.
    clock_.start();
    NearbyDevicesState initial;
    for (const Device& device : persistence_.getDevices())
        if (!initial.find(device.fingerprint)) initial.devices.emplace_back(device.fingerprint, device);
    setState(std::move(initial));
}

// A device loaded under its fingerprint F1 that later reports the id D1 finds no D1 but does find
// F1, so its entry is replaced in place instead of being listed twice.
QString NearbyDevicesNotifier::keyFor(const Device& device) const {
    if (device.did && state().find(*device.did)) return *device.did;
    if (state().find(device.fingerprint)) return device.fingerprint;
    return device.did.value_or(device.fingerprint);
}

Status NearbyDevicesNotifier::record(const Device& device) {
    const QString key = keyFor(device);
    update([&](NearbyDevicesState s) {
        s.onlineFPs.insert(device.fingerprint);
        auto it = std::find_if(s.devices.begin(), s.devices.end(), [&](const auto& entry) { return entry.first == key; });
        if (it != s.devices.end()) it->second = device;
        else s.devices.emplace_back(key, device);
        if (qsizetype(s.devices.size()) > PersistenceService::kMaxStoredDevices) forgetOldest(s);
        return s;
    });
    // Storing comes last: if it fails, the list is already updated, and the caller gets the error.
    return persistence_.setDevice(device);
}

Status NearbyDevicesNotifier::removeDevice(const Device& device) {
    update([&](NearbyDevicesState s) {
        // Tests both keys, since the device may be listed under its id or its fingerprint.
        std::erase_if(s.devices, [&](const auto& entry) {
            return (device.did && entry.first == *device.did) || entry.first == device.fingerprint;
        });
        s.onlineFPs.remove(device.fingerprint);
        return s;
    });
    return persistence_.removeDevice(device);
}

std::vector<Device> NearbyDevicesNotifier::getDevices() const {
    std::vector<Device> copies;
    for (const auto& [key, device] : state().devices) {
        if (!device.did) continue;
        Device copy = device;
        copy.state = state().onlineFPs.contains(device.fingerprint) ? 1 : -1;
        copies.push_back(std::move(copy));
    }
    std::stable_sort(copies.begin(), copies.end(), [](const Device& a, const Device& b) { return *a.state > *b.state; });
    std::vector<Device> result;
    for (const Device& device : copies)
        if (std::none_of(result.begin(), result.end(), [&](const Device& kept) { return kept.ip == device.ip; }))
            result.push_back(device);
    return result;
}

std::optional<Device> NearbyDevicesNotifier::getByDid(const QString& did) const {
    // Compares the device's own id, not the key, which may be a fingerprint.
    for (const auto& [key, device] : state().devices)
        if (device.did == did) return device;
    return std::nullopt;
}

bool NearbyDevicesNotifier::knows(const Device& device) const {
    return (device.did && state().find(*device.did)) || state().find(device.fingerprint);
}

void NearbyDevicesNotifier::clearFoundDevices() {
    update([](NearbyDevicesState s) {
        s.onlineFPs.clear();
        return s;
    });
}

void NearbyDevicesNotifier::markOffline(const Device& device) {
    if (!state().onlineFPs.contains(device.fingerprint)) return;
    update([&](NearbyDevicesState s) {
        s.onlineFPs.remove(device.fingerprint);
        return s;
    });
}

}  // namespace qm
