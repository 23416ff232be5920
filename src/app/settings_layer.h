#pragma once

#include "core/foundation/derived_notifier.h"
#include "core/foundation/device_info.h"
#include "core/foundation/result.h"

#include <QString>

#include <memory>

namespace qm {

class SettingsNotifier;
class StartValues;

// The settings record and what follows from it alone: the animation switch, the device
// information and the folder received files go to. Each is made on first use.
class SettingsLayer {
public:
    explicit SettingsLayer(StartValues& start);
    ~SettingsLayer();

    // Built from the store and the raw device information; fails as those two do.
    Result<SettingsNotifier*> settings();
    // Whether animations run: the setting enables them and the window is not sleeping.
    Result<DerivedNotifier<bool>*> animation();
    // The raw device information with the settings' device type and model applied.
    Result<DerivedNotifier<DeviceInfoResult>*> deviceInfo();
    // The settings' destination, else the default one.
    Result<QString> userFileSaveDir();

private:
    StartValues& start_;
    std::unique_ptr<SettingsNotifier> settings_;
    std::unique_ptr<DerivedNotifier<bool>> animation_;
    std::unique_ptr<DerivedNotifier<DeviceInfoResult>> deviceInfo_;
};

}  // namespace qm
