#include "core/lan/history_notifier.h"

#include "core/foundation/local_time_text.h"

namespace qm {

QDateTime readHistoryTimestamp(JsonFields& fields) {
    const QString text = fields.requiredText("timestamp");
    if (fields.failed()) return {};
    const QDateTime timestamp = parseIsoLocal(text);
    if (!timestamp.isValid()) fields.fail("timestamp", QStringLiteral("is not an ISO-8601 date-time"));
    return timestamp;
}

}  // namespace qm
