#pragma once

#include <QDateTime>
#include <QString>

namespace qm {

// A moment as the current language writes it, with that language's digits, names and order:
// its long date (with the weekday) and short time.
QString longDateTimeText(const QDateTime& time);
// Its short date and short time, for lists with little room.
QString shortDateTimeText(const QDateTime& time);

}  // namespace qm
