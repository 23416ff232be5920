/*
 * Reports a session once no move has been noted for the whole limit. A move restarts only the
 * clock and not the timer, so the timer can fire early, and look() then waits out the rest.
 */
#include "core/lan/sender_idle_watch.h"

#include "core/foundation/app_thread.h"

#include <utility>

namespace qm {

SenderIdleWatch::SenderIdleWatch(std::chrono::milliseconds limit, std::function<void(const QString&)> onIdle,
                                 QObject* parent)
    : QObject(parent), limit_(limit), onIdle_(std::move(onIdle)) {
    // Started here so that a moved() before the first watch() restarts a valid clock.
    sinceMove_.start();
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { look(); });
}

void SenderIdleWatch::watch(const QString& sessionId) {
    QM_ASSERT_APP_THREAD();
    sessionId_ = sessionId;
    sinceMove_.start();
    timer_.start(limit_);
}

void SenderIdleWatch::stop() {
    QM_ASSERT_APP_THREAD();
    sessionId_.clear();
    timer_.stop();
}

void SenderIdleWatch::look() {
    QM_ASSERT_APP_THREAD();
    if (sessionId_.isEmpty()) return;
    // With a limit of 30000 ms and a move at 20000, the timer fires at 30000, finds 10000 elapsed
    // and is set for the 20000 left.
    const qint64 left = limit_.count() - sinceMove_.elapsed();
    if (left > 0) return timer_.start(static_cast<int>(left));
    // The id is cleared before the callback runs, so a watch() made inside it is not undone.
    onIdle_(std::exchange(sessionId_, {}));
}

}  // namespace qm
