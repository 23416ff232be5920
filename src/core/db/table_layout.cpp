/*
 * Builds SQL texts from table layouts and renders cells for display. Column names are quoted and
 * values appear as ? parameters, so callers bind them in the order the marks occur. The SELECT
 * lists the columns in declared order, which lets rows be read back by layout position. The same
 * column declaration serves both CREATE TABLE and ALTER TABLE.
 */
#include "core/db/table_layout.h"

#include <cstring>
#include <stdexcept>

namespace qm {
namespace {

// Booleans and date-times have no storage type of their own in SQLite and are kept as integers.
const char* sqlType(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Text: return "TEXT";
    case ColumnKind::Real: return "REAL";
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::DateTime: return "INTEGER";
    }
    return "INTEGER";
}

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

// For the names a and b this gives WHERE "a" = ? AND "b" = ?, with a leading space so it can be
// appended directly. An empty list gives an empty text, and the statement then covers all rows. A
// NULL bound to one of these marks matches nothing, since = is never true for NULL in SQL.
std::string whereClause(const std::vector<const char*>& where) {
    std::string sql;
    for (size_t i = 0; i < where.size(); ++i) {
        sql += i == 0 ? " WHERE " : " AND ";
        sql += quoted(where[i]) + " = ?";
    }
    return sql;
}

}  // namespace

QString displayValue(const ColumnLayout& column, const SqlValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return QStringLiteral("null");
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* real = std::get_if<double>(&value)) return QString::number(*real);
    // What remains is an integer, whose meaning depends on the column kind.
    const qint64 integer = std::get<qint64>(value);
    switch (column.kind) {
    case ColumnKind::Boolean: return integer != 0 ? QStringLiteral("true") : QStringLiteral("false");
    // fromSecsSinceEpoch yields local time, so the shown text depends on the machine's time zone.
    case ColumnKind::DateTime: return QDateTime::fromSecsSinceEpoch(integer).toString(Qt::ISODate);
    default: return QString::number(integer);
    }
}

int TableLayout::indexOf(const char* columnName) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        // Compares the characters, not the pointers, so any string with the same content finds the
        // column.
        if (std::strcmp(columns[i].name, columnName) == 0) return static_cast<int>(i);
    }
    throw std::logic_error(std::string("no column ") + columnName + " in " + name);
}

std::string columnDeclaration(const ColumnLayout& column) {
    std::string sql = quoted(column.name) + " " + sqlType(column.kind);
    sql += column.nullable ? " NULL" : " NOT NULL";
    if (column.defaultLiteral) sql += std::string(" DEFAULT ") + column.defaultLiteral;
    // SQLite allows AUTOINCREMENT on an INTEGER PRIMARY KEY alone, so the key column must have a
    // kind that maps to INTEGER. An id key comes out as "id" INTEGER NOT NULL PRIMARY KEY
    // AUTOINCREMENT.
    if (column.autoIncrementKey) sql += " PRIMARY KEY AUTOINCREMENT";
    if (column.unique) sql += " UNIQUE";
    if (column.kind == ColumnKind::Boolean) sql += " CHECK (" + quoted(column.name) + " IN (0, 1))";
    return sql;
}

std::string createTableSql(const TableLayout& table) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(table.name) + " (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += columnDeclaration(table.columns[i]);
    }
    return sql + ");";
}

std::string addColumnSql(const TableLayout& table, const ColumnLayout& column) {
    return "ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + columnDeclaration(column) + ";";
}

std::string selectSql(const TableLayout& table, const SelectShape& shape) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += quoted(table.columns[i].name);
    }
    sql += " FROM " + quoted(table.name) + whereClause(shape.where);
    const char* direction = shape.descending ? " DESC" : " ASC";
    if (shape.orderBy) sql += " ORDER BY " + quoted(shape.orderBy) + direction;
    // A second sort column counts only together with a first one.
    if (shape.orderBy && shape.thenBy) sql += ", " + quoted(shape.thenBy) + direction;
    // These two marks come last, so limit and offset are bound after the condition values.
    if (shape.paged) sql += " LIMIT ? OFFSET ?";
    return sql;
}

std::string deleteSql(const TableLayout& table, const std::vector<const char*>& where) {
    return "DELETE FROM " + quoted(table.name) + whereClause(where);
}

std::string insertSql(const TableLayout& table, const std::vector<const char*>& columns) {
    // SQLite does not accept empty parentheses here, so an insert without columns needs its own
    // form.
    if (columns.empty()) return "INSERT INTO " + quoted(table.name) + " DEFAULT VALUES";
    std::string names;
    std::string params;
    for (size_t i = 0; i < columns.size(); ++i) {
        names += (i == 0 ? "" : ", ") + quoted(columns[i]);
        params += i == 0 ? "?" : ", ?";
    }
    return "INSERT INTO " + quoted(table.name) + " (" + names + ") VALUES (" + params + ")";
}

std::string updateSql(const TableLayout& table, const std::vector<const char*>& columns,
                      const std::vector<const char*>& where) {
    // The columns must not be empty, or SET would have nothing after it; updateRows returns before
    // that can happen.
    std::string sql = "UPDATE " + quoted(table.name) + " SET ";
    for (size_t i = 0; i < columns.size(); ++i) sql += (i == 0 ? "" : ", ") + quoted(columns[i]) + " = ?";
    return sql + whereClause(where);
}

std::optional<QString> checkIdLength(const SqlValue& value) {
    const auto* text = std::get_if<QString>(&value);
    // Values that are not text, NULL among them, pass unchecked.
    if (!text) return std::nullopt;
    // Both limits are inclusive: lengths 6 and 255 pass, 5 and 256 fail. QString counts UTF-16
    // units, so a character outside the basic plane counts as two.
    if (text->length() < 6) return QStringLiteral("Must at least be 6 characters long.");
    if (text->length() > 255) return QStringLiteral("Must at most be 255 characters long.");
    return std::nullopt;
}

}  // namespace qm
