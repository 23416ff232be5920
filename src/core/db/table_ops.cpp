/*
 * Runs the row operations on a connection: inserts, updates and deletes from write sets or ready
 * SQL, and reading the current result row into cells. Writes are checked for integrity first, then
 * turned into SQL for just the slots that are present, bound and stepped once. StatementUse resets
 * the cached statement on every way out. The typed cell readers rely on the variant types that
 * readCells picks from the column kind.
 */
#include "core/db/table_ops.h"

#include "core/db/db_error.h"

namespace qm {
namespace {

// The names and values of the present slots, in declared column order.
void presentSlots(const WriteSet& writeSet, std::vector<const char*>& columns, std::vector<SqlValue>& values) {
    for (size_t i = 0; i < writeSet.slotValues.size(); ++i) {
        // An absent slot is skipped, so the column keeps its default or old value; a present slot
        // holding NULL is kept and writes NULL.
        if (!writeSet.slotValues[i]) continue;
        columns.push_back(writeSet.table->columns[i].name);
        values.push_back(*writeSet.slotValues[i]);
    }
}

}  // namespace

Cells readCells(const Statement& statement, const TableLayout& table) {
    Cells cells;
    cells.reserve(table.columns.size());
    // The column index of the result is the layout position, so the statement must select all
    // columns in declared order, as selectSql does.
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnLayout& column = table.columns[i];
        const int index = static_cast<int>(i);
        if (statement.isNull(index)) {
            // Stopping here gives an error naming the table and column, where a later typed read
            // would fail without saying which cell it was.
            if (!column.nullable) {
                throw DbError(QStringLiteral("Column %1.%2 is NOT NULL but holds NULL")
                                  .arg(QString::fromUtf8(table.name), QString::fromUtf8(column.name)));
            }
            // A default-constructed SqlValue is the NULL cell.
            cells.emplace_back();
            continue;
        }
        switch (column.kind) {
        case ColumnKind::Text: cells.emplace_back(statement.text(index)); break;
        case ColumnKind::Real: cells.emplace_back(statement.real(index)); break;
        // Integer, Boolean and DateTime all end up as qint64, which is what cellBool and
        // cellDateTime expect.
        default: cells.emplace_back(statement.integer(index)); break;
        }
    }
    return cells;
}

// std::get throws std::bad_variant_access when the cell holds another type, so a nullable column
// needs the optional readers below.
qint64 cellInteger(const Cells& cells, int column) { return std::get<qint64>(cells[column]); }
double cellReal(const Cells& cells, int column) { return std::get<double>(cells[column]); }
QString cellText(const Cells& cells, int column) { return std::get<QString>(cells[column]); }
bool cellBool(const Cells& cells, int column) { return cellInteger(cells, column) != 0; }
QDateTime cellDateTime(const Cells& cells, int column) {
    return QDateTime::fromSecsSinceEpoch(cellInteger(cells, column));
}
std::optional<qint64> cellOptionalInteger(const Cells& cells, int column) {
    if (std::holds_alternative<std::monostate>(cells[column])) return std::nullopt;
    return cellInteger(cells, column);
}
std::optional<QString> cellOptionalText(const Cells& cells, int column) {
    if (std::holds_alternative<std::monostate>(cells[column])) return std::nullopt;
    return cellText(cells, column);
}

void checkIntegrity(const WriteSet& writeSet, WriteKind kind) {
    if (auto failure = integrityFailure(writeSet, kind)) throw DbError(*failure);
}

qint64 insertRow(SqliteConnection& connection, const WriteSet& writeSet) {
    checkIntegrity(writeSet, WriteKind::Insert);
    std::vector<const char*> columns;
    std::vector<SqlValue> values;
    presentSlots(writeSet, columns, values);
    // The text depends on which slots are present, so each combination of columns gets its own
    // cached statement.
    StatementUse statement(connection, insertSql(*writeSet.table, columns));
    statement->bindAll(values);
    statement->step();
    // Must be read before another insert runs on this connection, as SQLite remembers just the
    // latest row id.
    return connection.lastInsertRowId();
}

int updateRows(SqliteConnection& connection, const WriteSet& writeSet, const std::vector<const char*>& where,
               const std::vector<SqlValue>& args) {
    checkIntegrity(writeSet, WriteKind::Update);
    // With nothing to set, no statement runs and the result is 0, even if rows would have matched.
    if (!writeSet.hasPresentSlot()) return 0;
    std::vector<const char*> columns;
    std::vector<SqlValue> values;
    presentSlots(writeSet, columns, values);
    // The SET marks come before the WHERE marks, so the condition values go last: two set values
    // and one argument bind to 1, 2 and 3.
    values.insert(values.end(), args.begin(), args.end());
    StatementUse statement(connection, updateSql(*writeSet.table, columns, where));
    statement->bindAll(values);
    statement->step();
    // SQLite counts the rows the UPDATE matched, including those whose values stay the same.
    return connection.changes();
}

int deleteRows(SqliteConnection& connection, const std::string& sql, const std::vector<SqlValue>& args) {
    StatementUse statement(connection, sql);
    statement->bindAll(args);
    // One step is enough, because a DELETE that returns no rows runs to its end in the first call.
    statement->step();
    return connection.changes();
}

void throwTooManyRows(const TableLayout& table) {
    throw DbError(QStringLiteral("Expected at most one row of %1, but more than one matched")
                      .arg(QString::fromUtf8(table.name)));
}

}  // namespace qm
