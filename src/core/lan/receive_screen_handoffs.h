#pragma once

#include "core/lan/receive_services.h"

#include <QObject>
#include <QString>

#include <functional>

namespace qm {

// Where the receive side hands over to the screens and the window: each step a route takes that
// the user sees. Without screens or a window (tests, a headless start) the steps do nothing.
// Application thread only.
class ReceiveScreenHandoffs {
public:
    // `context` bounds the deferred steps: none runs after it is gone.
    ReceiveScreenHandoffs(ReceiveServices& services, QObject* context) : services_(services), context_(context) {}

    // An offer waits for the user: the window comes forward when it is hidden, minimised or
    // unfocused, and the receive screen opens.
    void offerWaiting();
    // An offer was accepted without asking: the progress screen opens.
    void acceptedAtOnce(const QString& sessionId);
    // The sender withdrew the offer the receive screen shows: the screen goes.
    void offerWithdrawn();
    // Every file of a session has arrived: once the current event is handled, `closeSession` runs
    // (when `stillOpen` says the session is) and the progress screen goes.
    void sessionComplete(std::function<bool()> stillOpen, std::function<void()> closeSession);
    // The session ended because its sender moved no byte for too long: the screens say so.
    void senderIdle(const QString& sessionId);
    // A valid show request: the window comes forward once the answer is on its way.
    void showWindow();

private:
    void bringWindowForward();

    ReceiveServices& services_;
    QObject* const context_;
};

}  // namespace qm
