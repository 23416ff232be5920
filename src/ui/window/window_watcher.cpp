/*
 * Listens to the window's events and turns them into stored placement, sleep flag changes and the
 * choice between hiding and ending the process. A close is consumed here, while the other events
 * go on to the window. Each system move restarts a short timer, and the position is stored when it
 * runs out.
 */
#include "ui/window/window_watcher.h"

#include "core/foundation/logger.h"
#include "ui/window/window_dimensions_controller.h"
#include "ui/window/window_visibility.h"

#include <QCloseEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <exception>

namespace qm {
namespace {

const Logger windowWatcherLog(QStringLiteral("WindowWatcher"));

}  // namespace

// The window is the parent object, so the watcher is destroyed with it.
WindowWatcher::WindowWatcher(QWidget& window, const WindowDimensionsController& dimensions, Notifier<bool>& sleep,
                             Hooks hooks, Platform platform)
    : QObject(&window), window_(window), dimensions_(dimensions), sleep_(sleep), hooks_(std::move(hooks)),
      platform_(platform) {
    stopwatch_.start();
    moveSettled_.setSingleShot(true);
    moveSettled_.setInterval(kMoveSettleMs);
    connect(&moveSettled_, &QTimer::timeout, this, &WindowWatcher::onMoveFinished);
    window.installEventFilter(this);
}

bool WindowWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return false;
    switch (event->type()) {
        case QEvent::Close:
            // The close is ours to carry out: the window stays until we hide it or end the process.
            event->ignore();
            onCloseRequested();
            return true;
        case QEvent::Move:
            // Only moves by the window system; the program's own placement is not stored back.
            if (event->spontaneous()) onMoving();
            break;
        case QEvent::Resize:
            if (event->spontaneous()) onResized();
            break;
        case QEvent::WindowStateChange: {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            // This event also reports maximising and full screen, so the old state is compared
            // too: only entering or leaving the minimised state touches the sleep flag.
            const bool minimized = window_.windowState().testFlag(Qt::WindowMinimized);
            if (minimized) {
                onMinimized();
            } else if (change->oldState().testFlag(Qt::WindowMinimized)) {
                onRestored();
            }
            break;
        }
        default:
            break;
    }
    return false;
}

void WindowWatcher::storeDimensions() { dimensions_.storeDimensions(window_.pos(), window_.size()); }

void WindowWatcher::onCloseRequested() {
    // Stored first, because exitProcess() ends the process and nothing after it would run.
    storeDimensions();
    if (!checkPlatformIsDesktop(platform_)) return;
    try {
        // An unset hook counts as no tray, which leads to exitProcess().
        const bool trayShown = hooks_.trayShown && hooks_.trayShown();
        if (trayShown && hooks_.minimizeToTray && hooks_.minimizeToTray()) {
            hideToTray(window_, &sleep_);
        } else {
            hooks_.exitProcess();
        }
    } catch (const std::exception& error) {
        windowWatcherLog.warning(QStringLiteral("Failed to close window"), QString::fromUtf8(error.what()));
    }
}

void WindowWatcher::onMoving() {
    // Starting a running timer restarts it, so a continuous drag gives one timeout, 300 ms after
    // its last move.
    moveSettled_.start();
    if (platform_ != Platform::Linux) return;
    // With moves 200, 500 and 650 ms after the last restart of the stopwatch, only the one at 650
    // stores.
    if (stopwatch_.elapsed() < kMoveStoreIntervalMs) return;
    stopwatch_.restart();
    storeDimensions();
}

void WindowWatcher::onMoveFinished() { dimensions_.storePosition(window_.pos()); }

void WindowWatcher::onResized() { dimensions_.storeSize(window_.size()); }

void WindowWatcher::onMinimized() { sleep_.setState(true); }

void WindowWatcher::onRestored() { sleep_.setState(false); }

}  // namespace qm
