/*
 * Chooses a text's plural form for a count, falling back to `other` and then to the bare number.
 */
#include "core/i18n/plural_rules.h"

namespace qm {
namespace {

QString formOrCount(const std::optional<QString>& form, qint64 count) {
    return form ? *form : QString::number(count);
}

}  // namespace

QString cardinalPluralRule(qint64 count, const PluralForms& forms) {
    // Without a `zero` form, 0 reads like any larger count.
    if (count == 0) return formOrCount(forms.zero ? forms.zero : forms.other, count);
    if (count == 1) return formOrCount(forms.one ? forms.one : forms.other, count);
    return formOrCount(forms.other, count);
}

QString ordinalPluralRule(qint64 count, const PluralForms& forms) { return formOrCount(forms.other, count); }

}  // namespace qm
