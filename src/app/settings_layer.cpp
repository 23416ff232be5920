/*
 * Makes the settings notifier and the two values derived from it on first use, and keeps them for
 * later calls, which get the same pointers. The derived notifiers read the settings and sleep
 * notifiers through raw pointers, so both sources have to outlive them. A failed start value is
 * returned to the caller and nothing is kept, so the next call tries again.
 */
#include "app/settings_layer.h"

#include "app/start_values.h"
#include "core/foundation/file_paths.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"

namespace qm {

SettingsLayer::SettingsLayer(StartValues& start) : start_(start) {}

// Defaulted here because the header only forward-declares SettingsNotifier, and unique_ptr needs
// the full type to delete it.
SettingsLayer::~SettingsLayer() = default;

Result<SettingsNotifier*> SettingsLayer::settings() {
    if (!settings_) {
        const Result<PersistenceService*> store = start_.persistence();
        if (!store) return store.error();
        const Result<DeviceInfoResult> info = start_.deviceRawInfo();
        if (!info) return info.error();
        settings_ = std::make_unique<SettingsNotifier>(*store.value(), info.value().defaultAlias);
    }
    return settings_.get();
}

Result<DerivedNotifier<bool>*> SettingsLayer::animation() {
    if (!animation_) {
        const Result<SettingsNotifier*> settingsNotifier = settings();
        if (!settingsNotifier) return settingsNotifier.error();
        const SettingsNotifier* s = settingsNotifier.value();
        const Notifier<bool>* sleep = &start_.sleep();
        // A braced list cannot be deduced through make_unique, so the inputs get a named, typed
        // list.
        const std::initializer_list<const NotifierSignals*> inputs{s, sleep};
        animation_ = std::make_unique<DerivedNotifier<bool>>(
            [s, sleep] { return s->state().enableAnimations && !sleep->state(); }, inputs);
    }
    return animation_.get();
}

Result<DerivedNotifier<DeviceInfoResult>*> SettingsLayer::deviceInfo() {
    if (!deviceInfo_) {
        const Result<DeviceInfoResult> raw = start_.deviceRawInfo();
        if (!raw) return raw.error();
        const Result<SettingsNotifier*> settingsNotifier = settings();
        if (!settingsNotifier) return settingsNotifier.error();
        const SettingsNotifier* s = settingsNotifier.value();
        const std::initializer_list<const NotifierSignals*> inputs{s};
        // The raw information is copied into the closure once; only the settings are read again at
        // each computation.
        deviceInfo_ = std::make_unique<DerivedNotifier<DeviceInfoResult>>(
            [s, raw = raw.value()] { return applyDeviceSettings(raw, s->state().deviceType, s->state().deviceModel); },
            inputs);
    }
    return deviceInfo_.get();
}

Result<QString> SettingsLayer::userFileSaveDir() {
    const Result<SettingsNotifier*> settingsNotifier = settings();
    // Failing settings are no error here: they lead to the default folder, just as an unset
    // destination does.
    if (settingsNotifier && settingsNotifier.value()->state().destination) return *settingsNotifier.value()->state().destination;
    return getDefaultDestinationDirectory();
}

}  // namespace qm
