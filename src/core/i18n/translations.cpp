/*
 * Asks LocaleSettings on each call, so the next read follows a locale change.
 */
#include "core/i18n/translations.h"

#include "core/i18n/locale_settings.h"

namespace qm {

const Strings& t() { return LocaleSettings::instance().currentTranslations(); }

}  // namespace qm
