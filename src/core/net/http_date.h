#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace qm {

// An HTTP date in any of the three forms a recipient must accept, in UTC:
//   "Sun, 06 Nov 1994 08:49:37 GMT"   (the preferred form)
//   "Sunday, 06-Nov-94 08:49:37 GMT"  (RFC 850, two-digit year)
//   "Sun Nov  6 08:49:37 1994"        (asctime)
// Spaces around the text are ignored; anything else off the form, an impossible date or a day
// name that does not fit the date gives none. A two-digit year that would lie more than 50 years
// after `currentYear` is taken from the century before.
std::optional<QDateTime> parseHttpDate(QStringView text, int currentYear);
std::optional<QDateTime> parseHttpDate(QStringView text);  // against this year

}  // namespace qm
