/*
 * Writes optional values as short texts in which an absent one reads "null", so that a record's
 * log line shows which fields were set.
 */
#pragma once

#include "core/foundation/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qm::record_text {

// Pieces of the text forms of records, for log lines.
inline QString optionalText(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }
inline QString optionalError(const std::optional<Error>& error) {
    return error ? error->message : QStringLiteral("null");
}
inline QString optionalNumber(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}
// Tells only whether there is a value: a set one gives "***", whatever its length.
inline QString masked(const std::optional<QString>& secret) {
    return secret ? QStringLiteral("***") : QStringLiteral("null");
}
// Gives the size in place of the content: 32 bytes read "32 bytes".
inline QString optionalLength(const std::optional<QByteArray>& value) {
    return value ? QStringLiteral("%1 bytes").arg(value->size()) : QStringLiteral("null");
}

}  // namespace qm::record_text
