/*
 * Picks a device's timeline key; an empty id counts as none.
 */
#include "core/cloud/conversations.h"

namespace qm {

QString timelineKey(const Device& device) {
    return device.did && !device.did->isEmpty() ? *device.did : device.alias;
}

}  // namespace qm
