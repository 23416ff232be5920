#pragma once

#include <QByteArray>

#include <memory>
#include <mutex>

namespace qm {

// The body of the /info answer as the application thread last built it, replaced whole whenever
// what it shows changes. The server thread answers /info from it without waiting for the
// application thread, which is busy building the window at start. None until first published.
class InfoCard {
public:
    // Application thread.
    void publish(QByteArray body);
    // Any thread: the body published last, or none.
    std::shared_ptr<const QByteArray> body() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const QByteArray> body_;  // guarded by `mutex_`
};

}  // namespace qm
