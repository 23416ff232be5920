#pragma once

#include "core/foundation/notifier.h"
#include "core/lan/cross_file.h"
#include "core/foundation/device.h"
#include "core/lan/network_state.h"
#include "core/settings/settings_state.h"

#include <vector>

namespace qm {

class SelectedSendingFilesNotifier;
class ServerNotifier;
class ShellNavigator;

// The notifiers the outbox and web-share screens work on; all owned by the application container.
struct SendingScreenServices {
    SelectedSendingFilesNotifier* files = nullptr;
    ServerNotifier* server = nullptr;
    const Notifier<NetworkState>* network = nullptr;
    const Notifier<SettingsState>* settings = nullptr;
    const Notifier<Device>* self = nullptr;  // this device, for its alias
};

// Pushes the outbox screen; its Web Share action pushes the web-share screen above it.
void openSelectedFilesPage(ShellNavigator& navigator, const SendingScreenServices& services);
// Pushes the web-share screen offering `files`.
void openWebSendPage(ShellNavigator& navigator, const SendingScreenServices& services, const std::vector<CrossFile>& files);

}  // namespace qm
