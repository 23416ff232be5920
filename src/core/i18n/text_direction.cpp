#include "core/i18n/text_direction.h"

#include "core/i18n/locale_settings.h"

namespace qm {
namespace {

// FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE: the value takes the direction of its first
// strong character, so a Latin file name stays left to right and an Arabic alias right to left.
// The RIGHT-TO-LEFT MARK before it gives a text that starts with a value, or is only one, a
// right-to-left direction: the direction of a text is found outside its isolates, and a label
// whose text has none there is aligned and laid out left to right.
constexpr QChar kRightToLeftMark(0x200F);
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);

}  // namespace

QLocale platformLocaleOf(AppLocale locale) { return QLocale(languageTag(locale)); }

Qt::LayoutDirection layoutDirectionOf(AppLocale locale) { return platformLocaleOf(locale).textDirection(); }

bool isRightToLeft(AppLocale locale) { return layoutDirectionOf(locale) == Qt::RightToLeft; }

QString isolateValue(QStringView value, AppLocale textLocale) {
    if (!isRightToLeft(textLocale) || value.isEmpty()) return value.toString();
    QString isolated;
    isolated.reserve(value.size() + 3);
    isolated += kRightToLeftMark;
    isolated += kFirstStrongIsolate;
    isolated += value;
    isolated += kPopDirectionalIsolate;
    return isolated;
}

QString isolateValue(QStringView value) { return isolateValue(value, LocaleSettings::instance().currentLocale()); }

}  // namespace qm
