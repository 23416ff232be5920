#pragma once

#include "core/lan/pending_send_list.h"
#include "ui/shell/loading_steps.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace qm {

// Makes the pages the shell shows; a page no maker gives comes as a placeholder.
class HomePages {
public:
    virtual ~HomePages() = default;
    virtual QWidget* createConnectionsTab() = 0;
    virtual QWidget* createFileManagerTab() = 0;
    virtual QWidget* createClipboardTab() = 0;
    virtual QWidget* createSettingsPage() = 0;
    // The account overview, a tab of the mobile shell.
    virtual QWidget* createMineTab() = 0;
};

// The pages as placeholders that show their title.
std::unique_ptr<HomePages> makePlaceholderHomePages();

// Where the desktop-window layer delivers what the operating system tells the shell: the chosen
// entry of the file-manager context menu and the auto-updater's notice before it quits.
class ShellEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void shortcutMenuClicked(const QString& key, const QString& path);
    void updaterBeforeQuitForUpdate();
};

// Everything the desktop shell calls outside itself. An empty hook is a service the caller does not
// give (a test of the shell alone); the shell then skips the call.
struct DesktopShellServices {
    std::shared_ptr<PendingSendList> pendingSendList;
    std::shared_ptr<HomePages> pages;
    ShellEvents* events = nullptr;
    // The second start-up step; it gets the shell's tab switch.
    std::function<void(std::function<void(int)> goToPage)> postInit;
    ShellLoading loading;
    std::function<void()> refreshFileManager;
    std::function<void()> showFromTray;
    std::function<void(bool)> setPreventClose;
};

// Everything the mobile shell calls outside itself; an empty hook is skipped.
struct MobileShellServices {
    std::shared_ptr<HomePages> pages;
    // The second start-up step; it gets the shell's tab switch.
    std::function<void(std::function<void(int)> goToPage)> postInit;
    ShellLoading loading;
    std::function<void()> refreshFileManager;
    std::function<void()> stopServer;
};

}  // namespace qm
