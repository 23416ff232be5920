#pragma once

#include "core/foundation/future.h"
#include "core/foundation/result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace qm {

class ClipboardHistoryNotifier;
class ClipboardNotifier;
class DeviceSettingNotifier;
class GuiClipboard;
class LanLayer;
class SettingsLayer;
class StartValues;

// How clipboard sync speaks to the user. Empty until the window installs them: a pairing request
// is then refused without asking, and no toast is shown.
struct ClipboardScreens {
    // Asks whether a peer may sync its clipboard with this device; true for allow.
    std::function<Future<bool>(const QString& title, const QString& text)> askPermission;
    std::function<void(const QString& text)> showToast;
};

// Clipboard sync: the system clipboard's watcher and listener, the agreements with peer devices
// and the received texts. Each is made on first use; the listener starts the watcher when sync
// is on.
class ClipboardLayer {
public:
    ClipboardLayer(StartValues& start, SettingsLayer& settings, LanLayer& lan);
    ~ClipboardLayer();

    // The clipboard watcher's listener, its copy and its files on their way into the pending-send list.
    ClipboardNotifier& clipboard();
    // The clipboard-sync agreements with peer devices.
    DeviceSettingNotifier& deviceSettings();
    // The received clipboard texts; empty until its `initHistory`.
    ClipboardHistoryNotifier& clipboardHistory();
    void installScreens(ClipboardScreens screens) { screens_ = std::move(screens); }

private:
    StartValues& start_;
    SettingsLayer& settings_;
    LanLayer& lan_;
    ClipboardScreens screens_;
    // The system clipboard before its listener, so the listener goes first.
    std::unique_ptr<GuiClipboard> systemClipboard_;
    std::unique_ptr<DeviceSettingNotifier> deviceSettings_;
    std::unique_ptr<ClipboardHistoryNotifier> clipboardHistory_;
    std::unique_ptr<ClipboardNotifier> clipboard_;
};

}  // namespace qm
