#pragma once

#include "core/foundation/platform.h"

#include <QObject>

#include <functional>

class QShortcut;
class QWidget;

namespace qm {

// The program's keys: Escape goes back one page (when the page allows it); Ctrl+Q ends the
// process on Linux, also while a dialog is open. Activating the focused control (Space, Enter) is the toolkit's own.
class ShortcutWatcher : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> popTopPage;  // the global navigator's "pop if it may"
        std::function<void()> exitProcess;
    };

    ShortcutWatcher(QWidget& window, Hooks hooks, Platform platform = currentPlatform());

    QShortcut* back() const { return back_; }
    QShortcut* quit() const { return quit_; }  // null where there is no quit key

protected:
    // Ctrl+Q while a dialog blocks the window, where the window's own shortcut is not heard.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Hooks hooks_;
    QShortcut* back_ = nullptr;
    QShortcut* quit_ = nullptr;
};

}  // namespace qm
