#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>

namespace qm {

// Keeps the display from blanking while it is held: the desktop's screen saver is asked over the
// session bus (org.freedesktop.ScreenSaver Inhibit) and released again (UnInhibit) when the lock
// is destroyed. Nothing blocks on the bus; a failure is handed to `onFailure` and otherwise ignored.
class DisplayWakeLock {
public:
    using FailureSink = std::function<void(const QString& error)>;

    explicit DisplayWakeLock(FailureSink onFailure, const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~DisplayWakeLock();

    DisplayWakeLock(const DisplayWakeLock&) = delete;
    DisplayWakeLock& operator=(const DisplayWakeLock&) = delete;

private:
    struct Hold;
    std::shared_ptr<Hold> hold_;  // shared with the request still on its way
};

}  // namespace qm
