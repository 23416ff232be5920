#pragma once

#include "ui/connections/connections_services.h"
#include "core/lan/cross_file.h"
#include "ui/views/icons.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace qm {

class AppContainer;
class LanDeviceListServices;
class ScanFacade;

// The connections tab's services over the container's LAN notifiers and device conversations.
// The account, cloud and drive layers are not part of this build, so the tab reads as signed out
// with no drives; the pages they would open are shown as placeholders.
class ConnectionsSetup {
public:
    // `push` shows a page above the home shell; `setWindowTitle` titles the main window.
    ConnectionsSetup(AppContainer& container, PCUIStateNotifier& pcUIState,
                     std::function<void(QWidget*, const QString&)> push, std::function<void(const QString&)> setWindowTitle);
    ~ConnectionsSetup();

    // The product's web site, whose usage and clients pages the header menu opens.
    static constexpr auto kWebSite = "https://quillmoss.app";

    // Opens the pending-files screen; a placeholder until that screen is installed.
    void setOpenPendingFiles(std::function<void()> open) { openPendingFiles_ = std::move(open); }
    // Opens the web-share screen offering the files.
    void setOpenWebShare(std::function<void(const std::vector<CrossFile>&)> open) { openWebShare_ = std::move(open); }

    ConnectionsServices services();

private:
    void pushPlaceholder(IconKind icon, std::function<QString()> title);

    AppContainer& container_;
    PCUIStateNotifier& pcUIState_;
    std::function<void(QWidget*, const QString&)> push_;
    std::function<void(const QString&)> setWindowTitle_;
    std::function<void()> openPendingFiles_;
    std::function<void(const std::vector<CrossFile>&)> openWebShare_;
    std::unique_ptr<ScanFacade> scan_;
    std::unique_ptr<LanDeviceListServices> deviceList_;
};

}  // namespace qm
