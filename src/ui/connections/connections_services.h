#pragma once

#include "core/account/app_update_data.h"
#include "core/account/user_state.h"
#include "core/cloud/conversations.h"
#include "core/foundation/notifier.h"
#include "core/foundation/device.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/network_state.h"
#include "core/lan/server_state.h"
#include "ui/connections/pc_home_header.h"
#include "ui/dialogs/connect_dialogs.h"
#include "ui/shell/pc_ui_state.h"

#include <QColor>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace qm {

class DeviceListServices;

// The user's cloud drives as the connections list shows them.
struct DriveSection {
    const NotifierSignals* changes = nullptr;  // emits on every change of the list
    std::function<std::vector<UserPanInfoRef>()> drives;
    // The drive's tile, highlighted with the colour when given.
    std::function<QWidget*(const UserPanInfoRef&, std::optional<QColor> highlight)> makeTile;
    std::function<void()> fetchPanList;
};

// The pages the connections tab opens. A missing page is shown as a placeholder.
struct ConnectionsPages {
    std::function<QWidget*(const Device&, bool allDevices)> fileHelperPage;
    std::function<QWidget*(const Device&)> localChatPage;
    std::function<QWidget*(const UserPanInfoRef&)> panManagerPage;
    // The file-helper tile of the own devices (highlight, line, tap).
    std::function<QWidget*(std::optional<QColor> highlight, const QString& line, std::function<void()> onTap)>
        fileHelperTile;
    // Pushes a page above the home shell.
    std::function<void(QWidget* page, const QString& title)> push;
    std::function<void()> openTroubleshoot;
    std::function<void()> openLogin;
    std::function<void()> openDriveEditor;  // a new drive
};

// What the floating buttons of the mobile tab read and call (the pending-files button uses the
// header's list and page).
struct MobileTabActions {
    // The automatic clipboard sync setting.
    std::function<bool()> clipboardSyncEnabled;
    // Sends the clipboard to the paired devices now, also when it has not changed.
    std::function<void()> sendClipboardNow;
    std::function<void()> openSettings;
    // Update data while a newer version is known.
    const Notifier<std::optional<AppUpdateData>>* appUpdate = nullptr;
};

// Everything the connections tab reads and calls. The LAN part is required; the account, the
// cloud devices, the conversations and the drives are absent until their layers exist, and an
// absent one reads as signed out or empty; an empty hook is skipped.
struct ConnectionsServices {
    const Notifier<Device>* self = nullptr;
    const Notifier<std::optional<ServerState>>* server = nullptr;
    const Notifier<NetworkState>* network = nullptr;
    NearbyDevicesNotifier* nearby = nullptr;
    // The reachability probe of one device.
    std::function<void(const Device&, std::function<void(bool)>)> isConnect;
    // An announcement and a scan of the local subnets.
    std::function<void()> startSmartScan;
    ConnectOperation connect;
    DeviceListServices* deviceList = nullptr;
    PCUIStateNotifier* pcUIState = nullptr;
    const Notifier<bool>* animations = nullptr;
    bool desktop = true;

    UserStateNotifier* user = nullptr;
    CloudDeviceList* cloudDevices = nullptr;
    const LanTimelines* timelines = nullptr;
    DriveSection drives;
    std::function<void()> fetchUserConfig;
    std::function<void()> setClipboardListener;

    HomeHeaderServices header;  // its `user` is this `user`
    ConnectionsPages pages;
    MobileTabActions mobile;  // used only when not `desktop`
    std::function<void(const QUrl&)> openUrl;
    QUrl webSite;  // the product's web site, for the usage and clients pages; none hides them
    std::function<void(const QString&)> setWindowTitle;
};

}  // namespace qm
