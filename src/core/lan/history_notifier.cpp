/*
 * Converts a history entry's time to and from local ISO-8601 JSON text, with bad input recorded in
 * the caller's `JsonFields`.
 */
#include "core/lan/history_notifier.h"

#include "core/foundation/local_time_text.h"

namespace qm {

OrderedJson historyTimestampJson(const QDateTime& timestamp) { return toJsonText(isoLocalText(timestamp)); }

QDateTime readHistoryTimestamp(JsonFields& fields, const char* key) {
    const QString text = fields.requiredText(key);
    // A missing text is already recorded as a failure, so there is nothing to parse.
    if (fields.failed()) return {};
    const QDateTime timestamp = parseIsoLocal(text);
    if (!timestamp.isValid()) fields.fail(key, QStringLiteral("is not an ISO-8601 date-time"));
    return timestamp;
}

}  // namespace qm
