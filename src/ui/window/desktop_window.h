#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/platform.h"
#include "core/lan/receive_screens.h"

#include <QObject>

#include <functional>
#include <memory>

namespace qm {

class AppTray;
class ClipboardNotifier;
class MainWindow;
class PersistenceService;
class ShortcutWatcher;
class WindowDimensionsController;
class WindowWatcher;

// The desktop side of the main window from the first start-up step on: the tray, the window's
// title and placement, launch at login, the shortcuts, and showing and hiding the window. What
// needs the state container (the sleep flag, the settings, the clipboard, the navigator) is
// handed over by `attach` once the container exists; until then showing and hiding touch only
// the window.
class DesktopWindow : public QObject {
    Q_OBJECT
public:
    struct Services {
        Notifier<bool>* sleep = nullptr;
        std::function<bool()> minimizeToTray;
        ClipboardNotifier* clipboard = nullptr;
        std::function<void()> popTopPage;
    };

    DesktopWindow(MainWindow& window, PersistenceService& store, Platform platform = currentPlatform());
    ~DesktopWindow() override;

    // The window steps of the first start-up step, in their order: tray, title, placement,
    // launch at login. Showing the window is left to the caller, after its log lines.
    void initWindow();
    // The copy-file shortcut.
    void registerHotKeys();
    // Hands over the container's parts and starts watching the window and the keys.
    void attach(Services services);

    void showFromTray();
    void hideToTray();
    // Ends the process with exit code 0.
    static void exitProcess();

    MainWindow& window() const { return window_; }
    AppTray* tray() const { return tray_.get(); }

private:
    MainWindow& window_;
    PersistenceService& store_;
    Platform platform_;
    Services services_;
    std::unique_ptr<WindowDimensionsController> dimensions_;
    std::unique_ptr<AppTray> tray_;
};

// The desktop window as the LAN layer sees it when an offer arrives.
class DesktopWindowControl : public WindowControl {
public:
    explicit DesktopWindowControl(DesktopWindow& desktop) : desktop_(desktop) {}

    bool isMinimized() const override;
    bool isVisible() const override;
    bool isFocused() const override;
    Status showFromTray() override;

private:
    DesktopWindow& desktop_;
};

}  // namespace qm
