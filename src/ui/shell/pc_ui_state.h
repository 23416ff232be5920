#pragma once

#include "core/drive/pan_info.h"
#include "core/foundation/notifier.h"
#include "core/foundation/device.h"
#include "ui/shell/home_tab.h"

#include <QString>

#include <memory>
#include <optional>

namespace qm {

// The selection of the desktop layout: the shown tab and what the connections tab's right pane
// shows. At most one of the device, the drive and the file helper is selected.
struct PCUIState {
    std::optional<Device> currentChatDevice;
    UserPanInfoRef userPanInfo;
    bool isFileHelperSelected = true;
    HomeTab currentTab = HomeTab::connections;

    // The device by its fields, the drive by identity.
    bool operator==(const PCUIState&) const = default;

    QString toString() const;
};

size_t qHash(const PCUIState& state, size_t seed = 0);

class PCUIStateNotifier : public Notifier<PCUIState> {
public:
    using Notifier<PCUIState>::Notifier;

    void setCurrentTab(HomeTab tab);
    void setCurrentChatDevice(const Device& device);
    // None is allowed and clears the drive selection.
    void setCurrentUserPan(UserPanInfoRef drive);
    void selectFileHelper();
};

}  // namespace qm
