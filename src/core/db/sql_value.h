#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace qm {

// One cell as SQLite stores it: NULL, an integer, a real or a text. Booleans are stored as 0/1
// and date-times as whole seconds since 1970-01-01 UTC.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

// What a column holds, as the application sees it; decides how a cell is read and shown.
enum class ColumnKind { Integer, Text, Boolean, Real, DateTime };

inline SqlValue toSql(qint64 value) { return value; }
inline SqlValue toSql(int value) { return qint64{value}; }
inline SqlValue toSql(bool value) { return qint64{value ? 1 : 0}; }
inline SqlValue toSql(double value) { return value; }
inline SqlValue toSql(const QString& value) { return value; }
// The fraction of a second is dropped.
inline SqlValue toSql(const QDateTime& value) { return qint64{value.toSecsSinceEpoch()}; }
template <typename T>
SqlValue toSql(const std::optional<T>& value) {
    return value ? toSql(*value) : SqlValue{};
}

// The slot of a write set: absent, or present with a value (which may be NULL for a NULL-able column).
template <typename T>
std::optional<SqlValue> slotValue(const std::optional<T>& slot) {
    if (!slot) return std::nullopt;
    return toSql(*slot);
}

}  // namespace qm
