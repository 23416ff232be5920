#include "core/net/http_date.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(HttpDate, TheThreeFormsAndWhatIsRefused) {
    const QDateTime nov6(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", nov6},
        {"Sunday, 06-Nov-94 08:49:37 GMT", nov6},
        {"Sun Nov  6 08:49:37 1994", nov6},
        {"Thu Dec 31 23:59:59 2026", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::UTC)},
        {" \n Sun, 06 Nov 1994 08:49:37 GMT\n ", nov6},
        // Two-digit years: more than 50 years ahead of 2026 is the century before.
        {"Friday, 06-Nov-76 08:49:37 GMT", QDateTime(QDate(2076, 11, 6), QTime(8, 49, 37), Qt::UTC)},
        {"Sunday, 06-Nov-77 08:49:37 GMT", QDateTime(QDate(1977, 11, 6), QTime(8, 49, 37), Qt::UTC)},
        {"Monday, 29-Feb-00 00:00:00 GMT", std::nullopt},  // 2000 was a leap year, but a Tuesday
        {"Tuesday, 29-Feb-00 00:00:00 GMT", QDateTime(QDate(2000, 2, 29), QTime(0, 0), Qt::UTC)},
        {"", std::nullopt},
        {"Mon, 06 Nov 1994 08:49:37 GMT", std::nullopt},    // the day name does not fit the date
        {"Sun, 06 Nov 1994 08:49:37 +0000", std::nullopt},  // not an HTTP date
        {"Sun, 06 Nov 1994 08:49:37", std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:60:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
        {"Sunday, 06 Nov 1994 08:49:37 GMT", std::nullopt},   // a long day name in the short form
        {"Sun, 06-Nov-94 08:49:37 GMT", std::nullopt},       // a short one in the old form
        {"Sunday Nov  6 08:49:37 1994", std::nullopt},
        {"Sun Nov 6 08:49:37 1994", std::nullopt},
        {"Sun Nov 06 08:49:37 1994", nov6},
        {"Sun, 0x Nov 1994 08:49:37 GMT", std::nullopt},
        {"2026-12-16T22:00:00Z", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QDateTime> parsed = parseHttpDate(QString::fromLatin1(c.text), 2026);
        EXPECT_EQ(parsed, c.expected) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->timeSpec(), Qt::UTC) << c.text;
        }
    }
}

}  // namespace
}  // namespace qm
