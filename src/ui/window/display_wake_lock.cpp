/*
 * Asks the desktop over D-Bus not to blank the screen and takes the request back when the lock
 * goes. The constructor sends Inhibit without waiting; its answer brings the cookie that UnInhibit
 * must name. The lock and the pending answer share one `Hold`, so either may finish first: an
 * answer that comes after destruction finds `released` set and gives its cookie back at once.
 */
#include "ui/window/display_wake_lock.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <optional>

namespace qm {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusMessage screenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

struct DisplayWakeLock::Hold {
    QDBusConnection bus;
    std::optional<uint> cookie;
    bool released = false;

    // Without a cookie this only sets the flag, and the reply handler calls it again once the
    // cookie is there. Clearing the cookie after the call keeps it from being given back twice.
    void release() {
        released = true;
        if (!cookie) return;
        QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
        call << *cookie;
        bus.asyncCall(call);  // nobody waits for the answer
        cookie.reset();
    }
};

DisplayWakeLock::DisplayWakeLock(FailureSink onFailure, const QDBusConnection& bus)
    : hold_(std::make_shared<Hold>(Hold{bus, std::nullopt, false})) {
    if (!bus.isConnected()) {
        const QString reason = bus.lastError().isValid() ? bus.lastError().message()
                                                         : QStringLiteral("no session bus");
        if (onFailure) onFailure(reason);
        return;
    }
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << QStringLiteral("A transfer is running");
    auto* watcher = new QDBusPendingCallWatcher(hold_->bus.asyncCall(call));
    // The watcher itself is the context object, not the lock, so the handler still runs after the
    // lock is destroyed; the captured `hold` keeps the state alive until then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [hold = hold_, onFailure = std::move(onFailure)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<uint> reply = *finished;
                         if (reply.isError()) {
                             if (onFailure) onFailure(reply.error().message());
                             return;
                         }
                         hold->cookie = reply.value();
                         if (hold->released) hold->release();  // the lock went while the answer was on its way
                     });
}

DisplayWakeLock::~DisplayWakeLock() { hold_->release(); }

}  // namespace qm
