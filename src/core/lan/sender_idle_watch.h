#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace qm {

// Tells when the sender of the receive session has moved no byte for a while. Noting a move only
// reads the clock, as bytes arrive many times a second; the timer looks again when the time left
// at its last look runs out. Application thread only.
class SenderIdleWatch : public QObject {
public:
    SenderIdleWatch(std::chrono::milliseconds limit, std::function<void(const QString& sessionId)> onIdle,
                    QObject* parent = nullptr);

    // Starts watching the session `sessionId`, counting from now; a session watched before is let go.
    void watch(const QString& sessionId);
    // The sender moved bytes of the watched session: the count starts again.
    void moved() { sinceMove_.restart(); }
    void stop();

private:
    void look();

    const std::chrono::milliseconds limit_;
    const std::function<void(const QString&)> onIdle_;
    QString sessionId_;  // empty while nothing is watched
    QElapsedTimer sinceMove_;
    QTimer timer_;
};

}  // namespace qm
