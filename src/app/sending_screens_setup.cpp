/*
 * Gathers the notifiers behind the sending screens as plain pointers. The server and then the
 * device information are asked for first, and the first error is returned before anything is
 * filled in, so a caller never gets a half-filled set.
 */
#include "app/sending_screens_setup.h"

#include "app/app_container.h"
#include "core/lan/network_state_notifier.h"
#include "core/settings/settings_notifier.h"

namespace qm {

Result<SendingScreenServices> sendingScreenServices(AppContainer& container) {
    const Result<ServerNotifier*> server = container.server();
    if (!server) return server.error();
    const Result<DerivedNotifier<Device>*> self = container.deviceFullInfo();
    if (!self) return self.error();
    SendingScreenServices services;
    services.files = &container.selectedSendingFiles();
    services.server = server.value();
    services.network = &container.networkState();
    services.settings = container.settings().value();  // the server needs the settings, so they are there
    services.self = self.value();
    return services;
}

}  // namespace qm
