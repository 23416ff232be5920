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

// The indexes beyond the keys: the history saves look rows up by message id, and a conversation's
// older page is read from a second back.
extern const char* const kMessageEntityIdIndexSql;
extern const char* const kMessageEntityTimeIndexSql;

// Brings the open file to the current schema version: creates a new file's tables, upgrades an
// older file step by step, marks the file current. Throws DbError when an unguarded step fails;
// the stored version then stays as it was.
void migrateToCurrent(SqliteConnection& connection, const Logger& log);

}  // namespace qm
