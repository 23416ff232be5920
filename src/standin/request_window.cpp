/*
 * Keeps a sliding window of admission times per key. admit drops expired times and records the new
 * one, while waitFor only counts and leaves the window as it is.
 */
#include "standin/request_window.h"

#include <algorithm>

namespace qm::standin {

bool RequestWindow::admit(const QString& key, qint64 now) {
    // Sweeps before the reference below is taken, since removing entries from the hash could
    // invalidate it.
    forgetIdleKeys(now);
    std::deque<qint64>& times = admitted_[key];
    while (!times.empty() && times.front() <= now - windowMs_) times.pop_front();
    if (std::ssize(times) >= limit_) return false;
    times.push_back(now);
    return true;
}

qint64 RequestWindow::waitFor(const QString& key, qint64 now) const {
    const auto found = admitted_.constFind(key);
    if (found == admitted_.constEnd()) return 0;
    const std::deque<qint64>& times = *found;
    const auto inWindow = std::count_if(times.begin(), times.end(), [&](qint64 t) { return t > now - windowMs_; });
    // With a limit of 3, a window of 1000 and times 100, 400 and 900, a caller at 950 waits 100 +
    // 1000 - 950 = 150.
    if (inWindow < limit_) return 0;
    // The request that leaves the window next is the oldest of the last `limit_`.
    return *(times.end() - limit_) + windowMs_ - now;
}

void RequestWindow::forgetIdleKeys(qint64 now) {
    // Sweeps at most once per window, so most calls don't walk all keys.
    if (now - lastSweep_ < windowMs_) return;
    lastSweep_ = now;
    admitted_.removeIf([&](QHash<QString, std::deque<qint64>>::iterator entry) {
        return entry.value().empty() || entry.value().back() <= now - windowMs_;
    });
}

}  // namespace qm::standin
