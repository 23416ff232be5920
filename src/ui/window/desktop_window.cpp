/*
 * Joins the main window to its tray, saved placement, launch at login and the watchers for keys
 * and window events. Start-up has two steps: `initWindow` needs only the window, the store and the
 * platform, while `attach` later stores the container's services and creates the watchers that use
 * them. The tray and the LAN layer's `DesktopWindowControl` show the window through the same
 * `showFromTray`, which passes on whatever sleep notifier is held at that moment.
 */
#include "ui/window/desktop_window.h"

#include "core/clipboard/clipboard_notifier.h"
#include "core/foundation/exit_hooks.h"
#include "core/settings/persistence_service.h"
#include "ui/window/auto_start.h"
#include "ui/window/hotkeys.h"
#include "ui/window/main_window.h"
#include "ui/window/shortcut_watcher.h"
#include "ui/window/tray.h"
#include "ui/window/window_dimensions_controller.h"
#include "ui/window/window_visibility.h"
#include "ui/window/window_watcher.h"

#include <QIcon>

namespace qm {

DesktopWindow::DesktopWindow(MainWindow& window, PersistenceService& store, Platform platform)
    : QObject(&window), window_(window), store_(store), platform_(platform),
      dimensions_(std::make_unique<WindowDimensionsController>(store)) {}

// Defined here, where the tray and dimensions headers are included, because the unique_ptr members
// need complete types to delete what they own.
DesktopWindow::~DesktopWindow() = default;

void DesktopWindow::initWindow() {
    tray_ = initTray({[this] { showFromTray(); }, &DesktopWindow::exitProcess}, platform_);
    window_.setWindowTitle(QStringLiteral("Quillmoss"));
    window_.setWindowIcon(QIcon(QStringLiteral(":/assets/img/logo-256.png")));
    dimensions_->initDimensionsConfiguration(window_);
    initAutoStart(store_.isLaunchAtStartup(), platform_);
}

void DesktopWindow::registerHotKeys() {
    // The clipboard state belongs to the container, which exists by the time a key is pressed.
    qm::registerHotKeys(
        window_, [this]() -> ClipboardNotifier* { return services_.clipboard; }, platform_);
}

void DesktopWindow::attach(Services services) {
    // From here on only the member is read: the parameter has been moved from.
    services_ = std::move(services);
    if (services_.sleep) {
        // The tray is asked about through a lambda, so the answer is the state at the time of the
        // question; `tray_` is null when `initTray` made none.
        new WindowWatcher(window_, *dimensions_, *services_.sleep,
                          {services_.minimizeToTray, &DesktopWindow::exitProcess, [this] { return tray_ != nullptr; }},
                          platform_);
    }
    // The watcher makes itself a child of the window, so no pointer is kept here.
    new ShortcutWatcher(window_, {services_.popTopPage, &DesktopWindow::exitProcess}, platform_);
}

void DesktopWindow::showFromTray() { qm::showFromTray(window_, services_.sleep); }

void DesktopWindow::hideToTray() { qm::hideToTray(window_, services_.sleep); }

void DesktopWindow::exitProcess() { exitApplication(); }

bool DesktopWindowControl::isMinimized() const { return desktop_.window().isMinimized(); }

bool DesktopWindowControl::isVisible() const { return desktop_.window().isVisible(); }

bool DesktopWindowControl::isFocused() const { return desktop_.window().isActiveWindow(); }

Status DesktopWindowControl::showFromTray() {
    desktop_.showFromTray();
    return {};
}

}  // namespace qm
