// Dates and times are written as the current language writes them, with its own names, digits and order.
#include "core/i18n/shown_time.h"

#include "core/i18n/locale_settings.h"

#include <gtest/gtest.h>

namespace qm {
namespace {
using namespace Qt::StringLiterals;

TEST(ShownTime, EachLanguageWritesTheMomentItsOwnWay) {
    LocaleSettings& locales = LocaleSettings::instance();
    const QDateTime moment(QDate(2026, 12, 16), QTime(20, 16));
    const struct Case {
        AppLocale locale;
        QString longStart;  // the long form starts with the date
        QString shortHolds;
    } cases[] = {
        {AppLocale::zhCn, u"2026年12月16日星期三 20:16"_s, u"2026/12/16"_s},
        {AppLocale::en, u"Wednesday, December 16, 2026 8:16"_s, u"12/16/26"_s},
        {AppLocale::ruRu, u"среда, 16 декабря 2026 г. 20:16"_s, u"16.12.2026"_s},
        {AppLocale::ar, u"الأربعاء"_s, u"٢٠٢٦"_s},
        // Traditional Chinese marks the afternoon in words, on a 12-hour clock.
        {AppLocale::zhTw, u"2026年12月16日 星期三 下午8:16"_s, u"下午8:16"_s},
        {AppLocale::zhHk, u"2026年12月16日星期三 下午8:16"_s, u"下午8:16"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(languageTag(c.locale).toStdString());
        locales.setLocale(c.locale);
        EXPECT_TRUE(longDateTimeText(moment).startsWith(c.longStart)) << longDateTimeText(moment).toStdString();
        EXPECT_TRUE(shortDateTimeText(moment).contains(c.shortHolds)) << shortDateTimeText(moment).toStdString();
    }
    locales.setLocale(AppLocale::en);
}

}  // namespace
}  // namespace qm
