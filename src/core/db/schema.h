#pragma once

#include "core/db/table_layout.h"

#include <string>
#include <vector>

namespace qm {

class SqliteConnection;
class Logger;

inline constexpr int kSchemaVersion = 11;

// The seven tables in creation order, which is also the order of the schema's entities.
const std::vector<const TableLayout*>& allTables();

// The one index beyond the keys: the history saves look rows up by message id.
extern const char* const kMessageEntityIdIndexSql;

// Brings the open file to the current schema version: creates a new file's tables, upgrades an
// older file step by step, marks the file current. Throws DbError when an unguarded step fails;
// the stored version then stays as it was.
void migrateToCurrent(SqliteConnection& connection, const Logger& log);

}  // namespace qm
