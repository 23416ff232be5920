/*
 * Turns steps of a receive session into calls on the screens and the window, either of which may
 * be null. Most steps act at once; ending a session and answering a show request wait for a zero
 * timer tied to the context object.
 */
#include "core/lan/receive_screen_handoffs.h"

#include "core/foundation/app_thread.h"
#include "core/foundation/logger.h"
#include "core/foundation/platform.h"
#include "core/lan/receive_screens.h"

#include <QTimer>

namespace qm {
namespace {

const Logger receiveScreenHandoffsLog(QStringLiteral("ReceiveController"));

}  // namespace

void ReceiveScreenHandoffs::offerWaiting() {
    QM_ASSERT_APP_THREAD();
    WindowControl* window = services_.window;
    // Only the window step depends on a tray and the window's state; the receive page opens either
    // way.
    if (checkPlatformHasTray() && window && (window->isMinimized() || !window->isVisible() || !window->isFocused()))
        bringWindowForward();
    if (services_.screens) services_.screens->openReceivePage();
}

void ReceiveScreenHandoffs::acceptedAtOnce(const QString& sessionId) {
    QM_ASSERT_APP_THREAD();
    if (services_.screens) services_.screens->openProgressPage(sessionId);
}

void ReceiveScreenHandoffs::offerWithdrawn() {
    QM_ASSERT_APP_THREAD();
    if (services_.screens) services_.screens->popTop();
}

void ReceiveScreenHandoffs::sessionComplete(std::function<bool()> stillOpen, std::function<void()> closeSession) {
    QM_ASSERT_APP_THREAD();
    // The session may close before the timer fires, so `stillOpen` is asked then, not now. Closing
    // comes before the pop because leaving the progress screen cancels a session that is still
    // open.
    QTimer::singleShot(0, context_, [this, stillOpen = std::move(stillOpen), closeSession = std::move(closeSession)] {
        if (!stillOpen()) return;
        closeSession();
        if (services_.screens) services_.screens->popTop();
    });
}

void ReceiveScreenHandoffs::senderIdle(const QString& sessionId) {
    QM_ASSERT_APP_THREAD();
    if (services_.screens) services_.screens->showSenderIdle(sessionId);
}

void ReceiveScreenHandoffs::showWindow() {
    QM_ASSERT_APP_THREAD();
    if (!services_.window) return;
    QTimer::singleShot(0, context_, [this] { bringWindowForward(); });
}

void ReceiveScreenHandoffs::bringWindowForward() {
    // Callers check `window` for null first. A failure is only logged, so an offer still gets its
    // receive page.
    if (const Status shown = services_.window->showFromTray(); !shown)
        receiveScreenHandoffsLog.severe(QStringLiteral("Failed to show from tray"), shown.error().message);
}

}  // namespace qm
