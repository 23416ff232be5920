#pragma once

#include "core/lan/receive_screens.h"
#include "core/lan/send_screens.h"

namespace qm {

// Stand-ins the server and the send sessions hold from their creation on. Each passes every
// call to the screens installed later and does nothing while none are, so the order in which
// the user interface and the LAN layer are made does not matter.
class ReceiveScreensSlot final : public ReceiveScreens {
public:
    void install(ReceiveScreens* screens) { screens_ = screens; }
    void openReceivePage() override {
        if (screens_) screens_->openReceivePage();
    }
    void openProgressPage(const QString& sessionId) override {
        if (screens_) screens_->openProgressPage(sessionId);
    }
    void popTop() override {
        if (screens_) screens_->popTop();
    }
    void showSenderIdle(const QString& sessionId) override {
        if (screens_) screens_->showSenderIdle(sessionId);
    }

private:
    ReceiveScreens* screens_ = nullptr;
};

class SendScreensSlot final : public SendScreens {
public:
    void install(SendScreens* screens) { screens_ = screens; }
    void openSendPage(bool showAppBar, bool closeSessionOnClose, const QString& sessionId) override {
        if (screens_) screens_->openSendPage(showAppBar, closeSessionOnClose, sessionId);
    }
    void openProgressPage(bool showAppBar, bool closeSessionOnClose, const QString& sessionId) override {
        if (screens_) screens_->openProgressPage(showAppBar, closeSessionOnClose, sessionId);
    }
    void popToRoot() override {
        if (screens_) screens_->popToRoot();
    }
    void popTop() override {
        if (screens_) screens_->popTop();
    }

private:
    SendScreens* screens_ = nullptr;
};

// Without a window the window counts as shown and in front: nothing is brought forward.
class WindowControlSlot final : public WindowControl {
public:
    void install(WindowControl* window) { window_ = window; }
    bool isMinimized() const override { return window_ && window_->isMinimized(); }
    bool isVisible() const override { return !window_ || window_->isVisible(); }
    bool isFocused() const override { return !window_ || window_->isFocused(); }
    Status showFromTray() override { return window_ ? window_->showFromTray() : Status(); }

private:
    WindowControl* window_ = nullptr;
};

}  // namespace qm
