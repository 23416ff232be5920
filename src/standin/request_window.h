#pragma once

#include <QHash>
#include <QString>

#include <deque>

namespace qm::standin {

// Admits at most `limit` requests per key (a phone number, an address) within any span of
// `windowMs`. Only admitted requests count, so a refused caller is admitted again once its oldest
// counted request leaves the window. Keys without a request in the window are forgotten.
class RequestWindow {
public:
    RequestWindow(int limit, qint64 windowMs) : limit_(limit), windowMs_(windowMs) {}

    // Whether one more request for `key` is admitted at `now` (milliseconds); it then counts.
    bool admit(const QString& key, qint64 now);
    // Milliseconds from `now` until `key` is admitted again; 0 when it is admitted now.
    qint64 waitFor(const QString& key, qint64 now) const;

private:
    void forgetIdleKeys(qint64 now);

    int limit_;
    qint64 windowMs_;
    QHash<QString, std::deque<qint64>> admitted_;  // per key, oldest first
    qint64 lastSweep_ = 0;
};

}  // namespace qm::standin
