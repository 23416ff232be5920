#pragma once

#include "core/db/sql_value.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// One column of a table as the schema declares it.
struct ColumnLayout {
    const char* name = nullptr;   // SQL name, "msg_id"
    const char* field = nullptr;  // field name of rows and write sets, "msgId"
    ColumnKind kind = ColumnKind::Integer;
    bool nullable = false;
    const char* defaultLiteral = nullptr;  // SQL literal, "'all'", "0"
    bool autoIncrementKey = false;
    bool unique = false;
    // Extra check of a present value before a write; answers the failure text, or nothing.
    std::function<std::optional<QString>(const SqlValue&)> valueCheck = {};

    // Required by the insert form: NOT NULL, no default, not the auto-numbered key.
    bool requiredOnInsert() const { return !nullable && defaultLiteral == nullptr && !autoIncrementKey; }
};

// A table: its SQL name, the class names of its rows and write sets (shown in their text forms)
// and its columns in declared order.
struct TableLayout {
    const char* name;
    const char* rowName;
    const char* companionName;
    std::vector<ColumnLayout> columns;

    // Index of the column with that SQL name; the name must exist.
    int indexOf(const char* columnName) const;
};

// A cell as the text forms show it: null, true/false, an ISO date-time, a number or the text.
QString displayValue(const ColumnLayout& column, const SqlValue& value);

// "\"no_wait\" INTEGER NOT NULL CHECK (\"no_wait\" IN (0, 1))" and the like.
std::string columnDeclaration(const ColumnLayout& column);
// CREATE TABLE IF NOT EXISTS "t" (<declarations>);
std::string createTableSql(const TableLayout& table);
// ALTER TABLE "t" ADD COLUMN <declaration>;
std::string addColumnSql(const TableLayout& table, const ColumnLayout& column);

// Statement texts built from a table; every value is a `?` parameter.
// SELECT <all columns in declared order> FROM "t" [WHERE "a" = ? AND ...] [ORDER BY "c" ASC|DESC[, "d" ASC|DESC]]
// [LIMIT ? OFFSET ?]. `thenBy` orders rows whose `orderBy` values are equal, in the same direction.
struct SelectShape {
    std::vector<const char*> where = {};
    const char* orderBy = nullptr;
    const char* thenBy = nullptr;
    bool descending = false;
    bool paged = false;
};
std::string selectSql(const TableLayout& table, const SelectShape& shape);
std::string deleteSql(const TableLayout& table, const std::vector<const char*>& where);
// INSERT INTO "t" ("a", "b") VALUES (?, ?) for the given columns (DEFAULT VALUES when none).
std::string insertSql(const TableLayout& table, const std::vector<const char*>& columns);
// UPDATE "t" SET "a" = ?, "b" = ? WHERE "c" = ? ...
std::string updateSql(const TableLayout& table, const std::vector<const char*>& columns,
                      const std::vector<const char*>& where);

// The length rule of message and file ids: 6 to 255 characters.
std::optional<QString> checkIdLength(const SqlValue& value);

}  // namespace qm
