#pragma once

#include "core/foundation/token_bucket.h"

#include <QString>

namespace qm {

// What the multicast listener may do a second for all sources together. The per-source limit
// stops one host; announcements from made-up source addresses, each with a new identity, pass
// it, and each would otherwise add a device, post a register answer and send a multicast answer.
// What the budget turns away is counted, so that it can be reported in one line.
class DiscoveryBudget {
public:
    enum class Spend { newDevice, registerPost, multicastAnswer };

    struct Limits {
        // A network of a hundred devices announcing at once fits in the bursts.
        TokenBucket::Rate newDevices{20, 120};
        TokenBucket::Rate registerPosts{10, 60};
        TokenBucket::Rate multicastAnswers{5, 20};
        qint64 reportEveryMs = 10'000;  // at most one line about what was turned away this often
    };

    struct Dropped {
        qint64 newDevices = 0;
        qint64 registerPosts = 0;
        qint64 multicastAnswers = 0;

        bool any() const { return newDevices + registerPosts + multicastAnswers > 0; }
        bool operator==(const Dropped&) const = default;
        // "Discovery over budget: dropped 12 new devices, 3 register answers, 0 multicast answers"
        QString toString() const;
    };

    explicit DiscoveryBudget(Limits limits)
        : limits_(limits),
          newDevices_(limits.newDevices),
          registerPosts_(limits.registerPosts),
          multicastAnswers_(limits.multicastAnswers) {}

    const Limits& limits() const { return limits_; }
    // True when one more of `spend` fits at `nowMs` (a monotonic clock); otherwise it is counted.
    bool admit(Spend spend, qint64 nowMs);
    // What was turned away since the last call.
    Dropped takeDropped();

private:
    Limits limits_;
    TokenBucket newDevices_;
    TokenBucket registerPosts_;
    TokenBucket multicastAnswers_;
    Dropped dropped_;
};

}  // namespace qm
