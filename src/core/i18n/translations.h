#pragma once

// The translated texts of the current locale: t().dialogs.cancelSession.title(),
// t().progressPage.total.count(finished, total). Reading does not register for rebuilds; screens
// that must change at once with the locale use Translations::of instead.

#include "core/i18n/generated_strings.h"

namespace qm {

const Strings& t();

}  // namespace qm
