#include "core/i18n/shown_time.h"

#include "core/i18n/locale_settings.h"
#include "core/i18n/text_direction.h"

#include <QLocale>

namespace qm {
namespace {

QLocale currentPlatformLocale() { return platformLocaleOf(LocaleSettings::instance().currentLocale()); }

}  // namespace

QString longDateTimeText(const QDateTime& time) {
    const QLocale locale = currentPlatformLocale();
    return locale.toString(time.date(), QLocale::LongFormat) + u' ' + locale.toString(time.time(), QLocale::ShortFormat);
}

QString shortDateTimeText(const QDateTime& time) { return currentPlatformLocale().toString(time, QLocale::ShortFormat); }

}  // namespace qm
