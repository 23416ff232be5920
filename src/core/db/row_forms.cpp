/*
 * Turns a row's cells into one line of text or an ordered JSON object, walking the table's columns
 * and the cells side by side. Both functions index the cells by column position, so the caller
 * must pass at least as many cells as the layout has columns, in declared order.
 */
#include "core/db/row_forms.h"

namespace qm {

QString rowTextForm(const TableLayout& table, const Cells& cells) {
    QString text = QString::fromUtf8(table.rowName) + u'(';
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) text += QStringLiteral(", ");
        text += QString::fromUtf8(table.columns[i].field) + QStringLiteral(": ") + displayValue(table.columns[i], cells[i]);
    }
    return text + u')';
}

nlohmann::ordered_json rowJson(const TableLayout& table, const Cells& cells) {
    auto json = nlohmann::ordered_json::object();
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnLayout& column = table.columns[i];
        const SqlValue& cell = cells[i];
        auto& slot = json[column.field];
        if (std::holds_alternative<std::monostate>(cell)) {
            slot = nullptr;
        } else if (const auto* text = std::get_if<QString>(&cell)) {
            slot = text->toStdString();
        } else if (const auto* real = std::get_if<double>(&cell)) {
            slot = *real;
        } else if (column.kind == ColumnKind::Boolean) {
            // Integers, booleans and date-times share the integer cell type, so from here on the
            // column kind decides: a stored 1 becomes true.
            slot = std::get<qint64>(cell) != 0;
        } else if (column.kind == ColumnKind::DateTime) {
            // Stored seconds become milliseconds, so 90 is written as 90000.
            slot = std::get<qint64>(cell) * 1000;
        } else {
            slot = std::get<qint64>(cell);
        }
    }
    return json;
}

}  // namespace qm
