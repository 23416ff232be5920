#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/platform.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace qm {

class WindowDimensionsController;

// Watches the main window: stores its placement as it moves, changes size and closes; a close
// hides it to the tray (when there is one) or ends the process; minimising and restoring set and clear the sleep flag.
class WindowWatcher : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> minimizeToTray;  // the current setting
        std::function<void()> exitProcess;     // ends the process with exit code 0
        // Whether the tray icon is shown: without one a hidden window could never be brought
        // back, so a close ends the process whatever the setting says.
        std::function<bool()> trayShown;
    };

    // Watches `window` from now on; ends with it.
    WindowWatcher(QWidget& window, const WindowDimensionsController& dimensions, Notifier<bool>& sleep, Hooks hooks,
                  Platform platform = currentPlatform());

    // On Linux the position is stored while the window moves, at most once per this interval.
    static constexpr int kMoveStoreIntervalMs = 600;
    // The window counts as moved once it has stood still this long.
    static constexpr int kMoveSettleMs = 300;

    void onCloseRequested();
    void onMoving();
    void onMoveFinished();
    void onResized();
    void onMinimized();
    void onRestored();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeDimensions();

    QWidget& window_;
    const WindowDimensionsController& dimensions_;
    Notifier<bool>& sleep_;
    Hooks hooks_;
    Platform platform_;
    QElapsedTimer stopwatch_;
    QTimer moveSettled_;
};

}  // namespace qm
