/*
 * Reads and rewrites one preference-store entry that holds a list of Device JSON texts. Both
 * writers load the list, drop at most one match through withoutFirstMatch and store the result, so
 * a device set again moves to the end. The class keeps no copy of its own; each call starts from
 * what the store holds then.
 */
#include "core/lan/device_history_store.h"

#include "core/settings/persistence_keys.h"
#include "core/settings/preference_store.h"

namespace qm {
namespace {

// Either identity is enough: equal dids match even when the fingerprints differ, and equal
// fingerprints match even when the dids differ.
bool matches(const Device& stored, const Device& device) {
    return (stored.did && device.did && *stored.did == *device.did) || stored.fingerprint == device.fingerprint;
}

QStringList withoutFirstMatch(QStringList texts, const Device& device) {
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const auto json = parseJsonObject(texts[i].toUtf8());
        // A text that cannot be read is passed over, not dropped, so rewriting the list keeps it.
        if (!json) continue;
        const auto stored = Device::fromJson(*json);
        if (stored && matches(*stored, device)) {
            texts.removeAt(i);
            break;
        }
    }
    return texts;
}

}  // namespace

std::vector<Device> DeviceHistoryStore::getDeviceHistory() const {
    std::vector<Device> devices;
    for (const QString& text : store_.getStringList(keys::deviceHistory).value_or(QStringList())) {
        const auto json = parseJsonObject(text.toUtf8());
        if (!json) continue;
        if (auto device = Device::fromJson(*json)) devices.push_back(std::move(device).value());
    }
    return devices;
}

Status DeviceHistoryStore::setDevice(const Device& device) {
    QStringList texts = withoutFirstMatch(store_.getStringList(keys::deviceHistory).value_or(QStringList()), device);
    texts << QString::fromUtf8(jsonBytes(device.toJson()));
    return store_.setStringList(keys::deviceHistory, texts);
}

Status DeviceHistoryStore::removeDevice(const Device& device) {
    return store_.setStringList(keys::deviceHistory,
                                withoutFirstMatch(store_.getStringList(keys::deviceHistory).value_or(QStringList()), device));
}

}  // namespace qm
