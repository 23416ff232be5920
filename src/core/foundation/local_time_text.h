#pragma once

#include <QDateTime>
#include <QString>

namespace qm {

// A time as stored records write it: the local date and time in ISO-8601 extended form with
// milliseconds and without a zone, e.g. "2024-05-01T09:30:00.000".
QString isoLocalText(const QDateTime& time);

// Any ISO-8601 date-time, as local time; invalid when the text is not one.
QDateTime parseIsoLocal(const QString& text);

}  // namespace qm
