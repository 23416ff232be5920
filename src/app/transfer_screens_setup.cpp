/*
 * Builds the transfer screens over the container's services, installs them there and takes them
 * out again on destruction. The container and the navigator are held by reference, so both must
 * outlive this object.
 */
#include "app/transfer_screens_setup.h"

#include "app/app_container.h"
#include "core/lan/selected_receiving_files_notifier.h"
#include "core/lan/server_notifier.h"
#include "ui/shell/shell_navigator.h"
#include "ui/transfer/receive_page.h"

namespace qm {

InstalledTransferScreens::InstalledTransferScreens(AppContainer& container, ShellNavigator& navigator,
                                                   DesktopWindow& desktop)
    : container_(container), receiveSelection_(std::make_unique<SelectedReceivingFilesNotifier>()), window_(desktop) {
    // Read at each push: the server and the send sessions are made on first use.
    const auto services = [&container, &navigator] {
        TransferServices current;
        // A server, sender or device that gives an error leaves its field at the default, and the
        // other services are still handed over.
        if (const Result<ServerNotifier*> server = container.server()) current.server = *server;
        if (const Result<SendNotifier*> sender = container.send()) current.sender = *sender;
        current.progress = &container.progress();
        if (const Result<DerivedNotifier<Device>*> self = container.deviceFullInfo()) current.ownDevice = *self;
        current.navigator = &navigator;
        return current;
    };
    // `screens_` is still empty when this is made; the page's callback reads it through `this`
    // only when called, after the assignment below.
    const auto receivePage = [this, services, &navigator]() -> QWidget* {
        ServerNotifier* server = services().server;
        if (!server) return nullptr;
        return new ReceivePage(ReceivePageServices::desktop(*server, *receiveSelection_, navigator,
                                                            [this](const QString& sessionId) {
                                                                screens_->openProgressPage(sessionId);
                                                            }));
    };
    screens_ = std::make_unique<TransferScreens>(services, receivePage);
    // The same object serves the receiving and the sending side.
    container.installTransferScreens(screens_.get(), screens_.get(), &window_);
}

// Runs before the members go, so the container lets go of `screens_` and `window_` while they
// still exist.
InstalledTransferScreens::~InstalledTransferScreens() { container_.installTransferScreens(nullptr, nullptr, nullptr); }

}  // namespace qm
