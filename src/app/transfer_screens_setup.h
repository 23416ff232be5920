#pragma once

#include "ui/transfer/transfer_screens.h"
#include "ui/window/desktop_window.h"

#include <memory>

namespace qm {

class AppContainer;
class SelectedReceivingFilesNotifier;
class ShellNavigator;

// The transfer screens of the running program and the window they bring forward, installed in
// the container so that offers and sends push their pages onto the home shell's navigator.
class InstalledTransferScreens {
public:
    InstalledTransferScreens(AppContainer& container, ShellNavigator& navigator, DesktopWindow& desktop);
    // Takes the screens out of the container again.
    ~InstalledTransferScreens();

private:
    AppContainer& container_;
    std::unique_ptr<SelectedReceivingFilesNotifier> receiveSelection_;
    std::unique_ptr<TransferScreens> screens_;
    DesktopWindowControl window_;
};

}  // namespace qm
