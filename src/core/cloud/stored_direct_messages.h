#pragma once

#include "core/lan/direct_message_entry.h"

#include <vector>

namespace qm {

class PersistenceService;

// The direct messages that older versions kept in the settings store, in stored order; one that
// does not decode is skipped. Nothing writes them any more.
std::vector<DirectMessageEntry> storedDirectMessages(const PersistenceService& store);

}  // namespace qm
