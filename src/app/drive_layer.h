#pragma once

#include "core/foundation/result.h"

#include <memory>

namespace qm {

class AccountLayer;
class DriveBackend;
class PanLoadingNotifier;
class PanSelectNotifier;
class PanStateNotifier;
class SettingsLayer;
class StartValues;

// The user's cloud drives: the list over the backend, what each shows, and the folder-loading
// bar. Each is made on first use.
class DriveLayer {
public:
    DriveLayer(StartValues& start, SettingsLayer& settings, AccountLayer& account);
    ~DriveLayer();

    // Fails as the settings store does; without the backend the drives cannot reach it.
    Result<PanStateNotifier*> panState();
    // The drives' list if it is made; none otherwise.
    PanStateNotifier* panStateIfMade() const { return panState_.get(); }
    PanSelectNotifier& panSelect();
    PanLoadingNotifier& panLoading();

private:
    StartValues& start_;
    SettingsLayer& settings_;
    AccountLayer& account_;
    std::unique_ptr<DriveBackend> driveBackend_;
    std::unique_ptr<PanLoadingNotifier> panLoading_;
    std::unique_ptr<PanSelectNotifier> panSelect_;
    std::unique_ptr<PanStateNotifier> panState_;
};

}  // namespace qm
