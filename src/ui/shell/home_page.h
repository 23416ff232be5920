#pragma once

#include "core/foundation/notifications.h"
#include "core/foundation/result.h"
#include "ui/shell/home_tab.h"
#include "ui/shell/shell_services.h"
#include "ui/views/responsive.h"

#include <QWidget>

#include <optional>

class QBoxLayout;
class QStackedWidget;

namespace qm {

class HomeNavigation;
class ShellNavigator;

// The application's life as the mobile systems report it.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// "AppLifecycleState." followed by the state's name.
QString appLifecycleStateText(AppLifecycleState state);

// The home screen of the mobile systems: the connections, file manager, clipboard and account
// tabs under a navigation bar in a narrow window or beside a rail in a wide one. Start-up
// continues after its first frame; the server stops when the application is detached.
class HomePage : public QWidget {
    Q_OBJECT
public:
    HomePage(HomeTabNotifier& homeTab, MobileShellServices services, HomeTab initialTab = HomeTab::connections,
             bool startup = true, QWidget* parent = nullptr);

    // `_goToPage`: switches to the tab at `index` of the tab list.
    void goToPage(int index);
    // Logs the new state; a detached application stops the server.
    void didChangeAppLifecycleState(AppLifecycleState state);

    HomeTab currentTab() const { return currentTab_; }
    int currentPageIndex() const;
    QWidget* page(HomeTab tab) const;
    HomeNavigation* navigation() const { return navigation_; }
    ShellNavigator* navigator() const { return navigator_; }

signals:
    // The loading after the first frame ended (its outcome) - for whoever waits on start-up.
    void loadingFinished(const qm::Status& status);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void afterFirstFrame();
    void setUpNotifications(StepDone done);
    void showReceivedNotification(const ReceivedNotification& notification);
    void arrange();

    HomeTabNotifier& homeTab_;
    MobileShellServices services_;
    HomeTab currentTab_;
    HomeNavigation* navigation_;
    QStackedWidget* pages_;
    QBoxLayout* frame_;
    ShellNavigator* navigator_;
    std::optional<SizingInformation> sizing_;
    bool firstFrameSeen_ = false;
};

}  // namespace qm
