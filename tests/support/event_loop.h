#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <functional>

namespace qm::test {

// Runs the application's event loop until `done` holds or `timeoutMs` passes; returns `done()`.
// The default is long because a loaded two-core machine under the sanitizers can take seconds for
// what takes milliseconds here; the wait ends as soon as `done` holds.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    // At least one pass, even when the thread was not scheduled for the whole time: what was
    // queued before the call is then delivered.
    do {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    } while (!deadline.hasExpired());
    return done();
}

// Runs the event loop until a timer of this thread has fired `count` times and a call queued now
// has run; false when that does not happen: the application thread is not serving its events.
inline bool applicationThreadServes(int count = 3) {
    QObject receiver;
    QTimer ticks;
    int fired = 0;
    QObject::connect(&ticks, &QTimer::timeout, &receiver, [&fired] { ++fired; });
    ticks.start(0);
    bool queuedRan = false;
    QMetaObject::invokeMethod(&receiver, [&queuedRan] { queuedRan = true; }, Qt::QueuedConnection);
    return processEventsUntil([&] { return fired >= count && queuedRan; });
}

}  // namespace qm::test
