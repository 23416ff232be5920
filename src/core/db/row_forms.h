#pragma once

#include "core/db/table_ops.h"

#include <nlohmann/json.hpp>

#include <QString>

namespace qm {

// The cells of a row from its typed fields, in declared column order.
template <typename... Fields>
Cells makeCells(const Fields&... fields) {
    Cells cells;
    cells.reserve(sizeof...(fields));
    (cells.push_back(toSql(fields)), ...);
    return cells;
}

// "MessageEntityTbData(entityId: 3, msgEntityType: txt, …)"
QString rowTextForm(const TableLayout& table, const Cells& cells);
// An object keyed by field names in column order; date-times as milliseconds since 1970 UTC.
nlohmann::ordered_json rowJson(const TableLayout& table, const Cells& cells);

// The text and JSON forms of any row class (…TbData).
template <typename Row>
QString textForm(const Row& row) {
    return rowTextForm(Row::table(), row.toCells());
}
template <typename Row>
nlohmann::ordered_json toJson(const Row& row) {
    return rowJson(Row::table(), row.toCells());
}

}  // namespace qm
