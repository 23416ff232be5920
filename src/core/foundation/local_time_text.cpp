/*
 * Converts times to and from zone-less local text; a text that carries an offset is shifted to
 * local time when read.
 */
#include "core/foundation/local_time_text.h"

namespace qm {

QString isoLocalText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime parseIsoLocal(const QString& text) { return QDateTime::fromString(text, Qt::ISODateWithMs).toLocalTime(); }

}  // namespace qm
