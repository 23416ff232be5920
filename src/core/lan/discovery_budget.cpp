/*
 * Decides whether one more piece of discovery work may go ahead by asking the token bucket of its
 * kind, and counts each refusal until the counts are taken.
 */
#include "core/lan/discovery_budget.h"

#include <utility>

namespace qm {

QString DiscoveryBudget::Dropped::toString() const {
    return QStringLiteral("Discovery over budget: dropped %1 new devices, %2 register answers, %3 multicast answers")
        .arg(newDevices)
        .arg(registerPosts)
        .arg(multicastAnswers);
}

bool DiscoveryBudget::admit(Spend spend, qint64 nowMs) {
    switch (spend) {
    case Spend::newDevice:
        if (newDevices_.admit(nowMs)) return true;
        ++dropped_.newDevices;
        return false;
    case Spend::registerPost:
        if (registerPosts_.admit(nowMs)) return true;
        ++dropped_.registerPosts;
        return false;
    case Spend::multicastAnswer:
        if (multicastAnswers_.admit(nowMs)) return true;
        ++dropped_.multicastAnswers;
        return false;
    }
    // Reached only with a value outside the three cases, which is refused without being counted.
    return false;
}

// Hands out the counts and zeroes them together, so a refusal is reported once.
DiscoveryBudget::Dropped DiscoveryBudget::takeDropped() { return std::exchange(dropped_, {}); }

}  // namespace qm
