#pragma once

#include "core/db/sqlite_connection.h"

namespace qm::standin {

// Makes the store's tables, or brings a store made by an earlier version up to date. Row ids
// only ever grow: an id once given (an account, a device, a message, a storage configuration, a
// drive) is never given to another row, even after its row is deleted.
void prepareBackendSchema(SqliteConnection& db);

}  // namespace qm::standin
