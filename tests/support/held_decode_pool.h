#pragma once

#include "core/foundation/decode_pool.h"

#include <QSemaphore>

namespace qm::test {

// Holds every thread of a decode pool until `release` (or the end of the scope): what is handed
// to the pool meanwhile waits, and shows whether a decode runs there or elsewhere.
class HeldDecodePool {
public:
    explicit HeldDecodePool(QThreadPool& pool = decodePool()) : readers_(pool.maxThreadCount()) {
        for (int i = 0; i < readers_; ++i) {
            pool.start([this] {
                held_.release();
                release_.acquire();
            });
        }
        holding_ = held_.tryAcquire(readers_, 10000);
    }
    ~HeldDecodePool() { release(); }
    HeldDecodePool(const HeldDecodePool&) = delete;
    HeldDecodePool& operator=(const HeldDecodePool&) = delete;

    // Whether every thread of the pool is held.
    bool holding() const { return holding_; }
    void release() {
        if (released_) return;
        released_ = true;
        release_.release(readers_);
    }

private:
    const int readers_;
    QSemaphore held_;
    QSemaphore release_;
    bool holding_ = false;
    bool released_ = false;
};

}  // namespace qm::test
