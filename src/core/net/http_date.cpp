/*
 * Parses HTTP dates with a reader that consumes the text from the left and remembers its first
 * failure. That lets `parseHttpDate` run through a whole form without checking each step and ask
 * once at the end. The length of the day name and the comma after it choose the form. The numbers
 * are only checked for being digits while reading; whether they make a real date and time is
 * settled last.
 */
#include "core/net/http_date.h"

#include <QDate>
#include <QTime>

#include <array>

namespace qm {
namespace {

constexpr std::array<const char16_t*, 7> kHttpDayNames{u"Monday",   u"Tuesday", u"Wednesday", u"Thursday",
                                                   u"Friday",   u"Saturday", u"Sunday"};
constexpr std::array<const char16_t*, 12> kHttpMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                      u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Reads a date left to right; every step fails the whole read once one has failed.
class HttpDateReader {
public:
    explicit HttpDateReader(QStringView text) : rest_(text.trimmed()) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return rest_.isEmpty(); }
    // Only looks, neither taking the character nor failing, so it can choose between forms.
    bool next(QChar c) const { return !rest_.isEmpty() && rest_.front() == c; }

    void expect(QStringView literal) {
        if (ok_ && rest_.startsWith(literal)) rest_ = rest_.sliced(literal.size());
        else ok_ = false;
    }

    // Exactly `count` digits.
    int number(qsizetype count) {
        // The length is checked first, so the loop never indexes past the end. The 0 from `fail`
        // is only a filler: callers must look at `ok` before trusting a value.
        if (!ok_ || rest_.size() < count) return fail();
        int value = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const char16_t c = rest_[i].unicode();
            if (c < u'0' || c > u'9') return fail();
            // For "94": 0 * 10 + 9 = 9, then 9 * 10 + 4 = 94.
            value = value * 10 + (c - u'0');
        }
        rest_ = rest_.sliced(count);
        return value;
    }

    // A day name, short ("Sun") or long ("Sunday"): 1 (Monday) to 7, the form it had in `isLong`.
    int dayName(bool& isLong) {
        for (std::size_t i = 0; ok_ && i < kHttpDayNames.size(); ++i) {
            const QStringView full(kHttpDayNames[i]);
            // The long name must be tried first: "Sunday" also starts with "Sun", and the short
            // match would leave "day" unread.
            if (rest_.startsWith(full)) {
                rest_ = rest_.sliced(full.size());
                isLong = true;
                return static_cast<int>(i) + 1;
            }
            if (rest_.startsWith(full.first(3))) {
                rest_ = rest_.sliced(3);
                isLong = false;
                return static_cast<int>(i) + 1;
            }
        }
        return fail();
    }

    // Gives 1 to 12, matching case exactly: "Nov" is at index 10 and gives 11.
    int month() {
        for (std::size_t i = 0; ok_ && i < kHttpMonthNames.size(); ++i) {
            if (rest_.startsWith(QStringView(kHttpMonthNames[i]))) {
                rest_ = rest_.sliced(3);
                return static_cast<int>(i) + 1;
            }
        }
        return fail();
    }

    QTime time() {
        const int hour = number(2);
        expect(u":");
        const int minute = number(2);
        expect(u":");
        const int second = number(2);
        // Out-of-range parts such as hour 24 or second 60 also make an invalid `QTime`, which the
        // caller refuses.
        return ok_ ? QTime(hour, minute, second) : QTime();
    }

private:
    int fail() {
        ok_ = false;
        return 0;
    }

    // A view into the caller's text, which must outlive the reader.
    QStringView rest_;
    bool ok_ = true;
};

int httpFullYear(int twoDigits, int currentYear) {
    // With 2024 as the current year, 94 first becomes 2094, past 2074, and so 1994; 74 becomes
    // 2074 and stays.
    const int year = currentYear - currentYear % 100 + twoDigits;
    return year > currentYear + 50 ? year - 100 : year;
}

}  // namespace

std::optional<QDateTime> parseHttpDate(QStringView text, int currentYear) {
    HttpDateReader reader(text);
    bool longDayName = false;
    const int dayOfWeek = reader.dayName(longDayName);
    int day = 0;
    int month = 0;
    int year = 0;
    QTime time;
    if (reader.next(u',') && !longDayName) {
        // "Sun, 06 Nov 1994 08:49:37 GMT"
        reader.expect(u", ");
        day = reader.number(2);
        reader.expect(u" ");
        month = reader.month();
        reader.expect(u" ");
        year = reader.number(4);
        reader.expect(u" ");
        time = reader.time();
        reader.expect(u" GMT");
    } else if (reader.next(u',')) {
        // "Sunday, 06-Nov-94 08:49:37 GMT"
        reader.expect(u", ");
        day = reader.number(2);
        reader.expect(u"-");
        month = reader.month();
        reader.expect(u"-");
        year = httpFullYear(reader.number(2), currentYear);
        reader.expect(u" ");
        time = reader.time();
        reader.expect(u" GMT");
    } else if (!longDayName) {
        // "Sun Nov  6 08:49:37 1994": a day below 10 is padded with a space.
        reader.expect(u" ");
        month = reader.month();
        reader.expect(u" ");
        // The separating space is already taken, so another one here is padding and one digit
        // follows. "Nov 6" with a single space fails, as two digits are then required.
        if (reader.next(u' ')) {
            reader.expect(u" ");
            day = reader.number(1);
        } else {
            day = reader.number(2);
        }
        reader.expect(u" ");
        time = reader.time();
        reader.expect(u" ");
        year = reader.number(4);
    } else {
        // A long day name without a comma fits none of the forms.
        return std::nullopt;
    }
    // Text left over after a complete date is refused too.
    if (!reader.ok() || !reader.atEnd()) return std::nullopt;
    const QDate date(year, month, day);
    // 6 November 1994 was a Sunday, day 7, so the same date after "Mon" is refused.
    if (!date.isValid() || !time.isValid() || date.dayOfWeek() != dayOfWeek) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QDateTime> parseHttpDate(QStringView text) {
    return parseHttpDate(text, QDate::currentDate().year());
}

}  // namespace qm
