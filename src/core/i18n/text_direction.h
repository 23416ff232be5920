#pragma once

#include "core/i18n/app_locale.h"

#include <QLocale>
#include <QString>
#include <QStringView>
#include <Qt>

namespace qm {

// The platform's locale for one of ours: its writing direction, number forms and the toolkit's
// own texts come from it.
QLocale platformLocaleOf(AppLocale locale);
// Right to left for Arabic.
Qt::LayoutDirection layoutDirectionOf(AppLocale locale);
bool isRightToLeft(AppLocale locale);

// A value put into a text (a number with its unit, a size, a speed, an address, a file name, a
// path) keeps its own order inside a right-to-left text only when it is isolated from the words
// around it; in a left-to-right locale it is returned as it is.
QString isolateValue(QStringView value, AppLocale textLocale);
// The same for a text of the current locale.
QString isolateValue(QStringView value);

}  // namespace qm
