#include "core/i18n/shown_time.h"

#include "core/i18n/locale_settings.h"
#include "core/i18n/text_direction.h"

#include <QLocale>

namespace qm {
namespace {

QLocale currentPlatformLocale() { return platformLocaleOf(LocaleSettings::instance().currentLocale()); }

// Some locales' formats (Traditional Chinese among them) mark the time of day with CLDR's "B"
// (morning, afternoon …), which this Qt does not know: it writes a literal "B" before a 24-hour
// clock ("B20:16"). Qt's own morning/afternoon marker says the same and keeps the 12-hour clock.
QString withKnownDayPeriod(const QString& format) {
    QString known;
    known.reserve(format.size() + 2);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') quoted = !quoted;
        if (quoted || c != u'B') {
            known += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == u'B') ++i;
        known += QStringLiteral("AP");
    }
    return known;
}

QString timeText(const QLocale& locale, const QTime& time) {
    return locale.toString(time, withKnownDayPeriod(locale.timeFormat(QLocale::ShortFormat)));
}

}  // namespace

QString longDateTimeText(const QDateTime& time) {
    const QLocale locale = currentPlatformLocale();
    return locale.toString(time.date(), QLocale::LongFormat) + u' ' + timeText(locale, time.time());
}

QString shortDateTimeText(const QDateTime& time) {
    const QLocale locale = currentPlatformLocale();
    return locale.toString(time, withKnownDayPeriod(locale.dateTimeFormat(QLocale::ShortFormat)));
}

}  // namespace qm
