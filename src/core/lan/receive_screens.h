#pragma once

#include "core/foundation/result.h"

#include <QString>

namespace qm {

// The transfer screens and the window as the receive side drives them. The real screens live in
// the user interface; tests drive a fake.
class ReceiveScreens {
public:
    virtual ~ReceiveScreens() = default;
    // Pushes the receive screen, which shows the session waiting for the user.
    virtual void openReceivePage() = 0;
    // Pushes the progress screen of a receive session: no app bar, leaving it cancels the session.
    virtual void openProgressPage(const QString& sessionId) = 0;
    // Pops the top screen when one can be popped.
    virtual void popTop() = 0;
    // The session ended as failed because its sender moved no byte for too long: the screen says so.
    virtual void showSenderIdle(const QString& sessionId) { (void)sessionId; }
};

// The main window as the LAN layer needs it.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual bool isMinimized() const = 0;
    virtual bool isVisible() const = 0;
    virtual bool isFocused() const = 0;
    // Brings the window forward from the tray or the task bar.
    virtual Status showFromTray() = 0;
};

}  // namespace qm
