#pragma once

#include "ui/connections/connections_services.h"
#include "core/lan/cross_file.h"
#include "ui/drive/drive_screen_services.h"
#include "ui/views/icons.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace qm {

class AppContainer;
class LanDeviceListServices;
class ScanFacade;
class ShellNavigator;
struct ChatMessageServices;
struct ChatNavigation;
struct CloudMessageServices;

// The connections tab's services over the container's LAN notifiers, account, cloud devices,
// device conversations and drives.
class ConnectionsSetup {
public:
    // `navigator` gives the stack of screens above the home shell (null while there is none);
    // `setWindowTitle` titles the main window.
    ConnectionsSetup(AppContainer& container, PCUIStateNotifier& pcUIState, std::function<ShellNavigator*()> navigator,
                     std::function<void(const QString&)> setWindowTitle);
    ~ConnectionsSetup();

    // Opens the pending-files screen.
    void setOpenPendingFiles(std::function<void()> open) { openPendingFiles_ = std::move(open); }
    // Open the troubleshooting page and the account overview.
    void setOpenTroubleshoot(std::function<void()> open) { openTroubleshoot_ = std::move(open); }
    void setOpenMine(std::function<void()> open) { openMine_ = std::move(open); }
    // Opens the web-share screen offering the files.
    void setOpenWebShare(std::function<void(const std::vector<CrossFile>&)> open) { openWebShare_ = std::move(open); }
    // The user's picture of the account screens, for the header.
    void setUserHeadImage(std::function<QWidget*(int size, QWidget* parent)> make) { userHeadImage_ = std::move(make); }

    ConnectionsServices services();

private:
    void push(QWidget* page, const QString& title);
    void pushPlaceholder(IconKind icon, std::function<QString()> title);
    ChatNavigation chatNavigation();
    // The conversation views' services, made on first use; none without the LAN layer.
    const ChatMessageServices* messageServices(const ChatNavigation& navigation);
    // The drive screens' services with this tab's pages; only once the drive list exists.
    DriveScreenServices driveServices();

    AppContainer& container_;
    PCUIStateNotifier& pcUIState_;
    std::function<ShellNavigator*()> navigator_;
    std::function<void(const QString&)> setWindowTitle_;
    std::function<QWidget*(int size, QWidget* parent)> userHeadImage_;
    std::function<void()> openPendingFiles_;
    std::function<void()> openTroubleshoot_;
    std::function<void()> openMine_;
    std::function<void(const std::vector<CrossFile>&)> openWebShare_;
    std::unique_ptr<ScanFacade> scan_;
    // Receives the scans that wait for the secrets; goes before the scanner.
    QObject scanWaits_;
    std::unique_ptr<LanDeviceListServices> deviceList_;
    std::unique_ptr<ChatMessageServices> messages_;  // shared by every conversation's views
    std::unique_ptr<CloudMessageServices> cloudViews_;  // shared by every file-helper conversation
};

}  // namespace qm
