#pragma once

#include "core/db/sqlite_connection.h"
#include "core/db/table_layout.h"
#include "core/db/write_set.h"

#include <optional>
#include <string>
#include <vector>

namespace qm {

// The statements every access object is made of. They run on the database thread and throw
// DbError; the write set's integrity check runs before any statement reaches SQLite.

// The cells of one result row read in declared column order; fails when a NOT NULL column holds NULL.
using Cells = std::vector<SqlValue>;
Cells readCells(const Statement& statement, const TableLayout& table);

qint64 cellInteger(const Cells& cells, int column);
double cellReal(const Cells& cells, int column);
QString cellText(const Cells& cells, int column);
bool cellBool(const Cells& cells, int column);
QDateTime cellDateTime(const Cells& cells, int column);
std::optional<qint64> cellOptionalInteger(const Cells& cells, int column);
std::optional<QString> cellOptionalText(const Cells& cells, int column);

// Throws the integrity failure, if any.
void checkIntegrity(const WriteSet& writeSet, WriteKind kind);

// INSERT of the present slots; the key of the new row.
qint64 insertRow(SqliteConnection& connection, const WriteSet& writeSet);
// UPDATE of the present slots where the named columns equal `args`; the rows changed (0 when no
// slot is present, without any statement).
int updateRows(SqliteConnection& connection, const WriteSet& writeSet, const std::vector<const char*>& where,
               const std::vector<SqlValue>& args);
int deleteRows(SqliteConnection& connection, const std::string& sql, const std::vector<SqlValue>& args);

[[noreturn]] void throwTooManyRows(const TableLayout& table);

// Rows of a SELECT built by selectSql; Row provides `static const TableLayout& table()` and
// `static Row fromCells(const Cells&)`.
template <typename Row>
std::vector<Row> selectRows(SqliteConnection& connection, const std::string& sql, const std::vector<SqlValue>& args) {
    StatementUse statement(connection, sql);
    statement->bindAll(args);
    std::vector<Row> rows;
    while (statement->step()) rows.push_back(Row::fromCells(readCells(*statement, Row::table())));
    return rows;
}

// The one matching row or nothing; fails when more than one row matches.
template <typename Row>
std::optional<Row> selectSingle(SqliteConnection& connection, const std::string& sql, const std::vector<SqlValue>& args) {
    StatementUse statement(connection, sql);
    statement->bindAll(args);
    if (!statement->step()) return std::nullopt;
    Row row = Row::fromCells(readCells(*statement, Row::table()));
    if (statement->step()) throwTooManyRows(Row::table());
    return row;
}


}  // namespace qm
