#pragma once

#include "core/foundation/result.h"
#include "ui/settings/about_services.h"
#include "ui/settings/debug_pages.h"
#include "ui/settings/device_pages.h"
#include "ui/settings/mine_tab.h"
#include "ui/settings/settings_services.h"

#include <functional>

class QWidget;

namespace qm {

class AppContainer;
class ShellNavigator;

// The account layer's screens that the account overview and the about pages open. Until they are
// installed the overview shows a plain person mark and those rows do nothing.
struct AccountPageHooks {
    // The account's picture (signed out, default or the user's own) inside `parent`.
    std::function<QWidget*(QWidget* parent)> userHeadImage;
    std::function<void()> openUserInfo;
    std::function<void()> openLogin;
    std::function<void()> openPrivacy;
    std::function<void()> openUserAgreement;
};

// Opens the settings, about, device, account-overview, troubleshooting and debug screens over
// the container, on the navigator of the moment (nothing while there is none).
class SettingsScreens {
public:
    SettingsScreens(AppContainer& container, std::function<ShellNavigator*()> navigator);

    void setAccountPageHooks(AccountPageHooks hooks) { account_ = std::move(hooks); }

    // The settings tab's services; fails as the container's settings do.
    Result<SettingsScreenServices> settingsServices();
    // The account overview's, as a page pushed here or as a tab of the mobile shell.
    MineServices mineServices();

    void openTroubleshoot();
    void openMine();
    void openDeviceInfo();
    void openAboutSettings();
    void openDebug();
    void openAppLogs();

private:
    void push(QWidget* page, const PageTitle& title, QWidget* action = nullptr);
    AboutScreenServices aboutServices();
    DebugScreenServices debugServices();
    Result<DeviceScreenServices> deviceServices();

    AppContainer& container_;
    std::function<ShellNavigator*()> navigator_;
    AccountPageHooks account_;
};

}  // namespace qm
