/*
 * Checks which wording a count gets from a set of optional plural forms. The cardinal rule runs
 * over a table of counts and form sets, the ordinal rule over two direct calls. Both fall back to
 * the number itself, in digits, when no usable form is given.
 */
#include "core/i18n/plural_rules.h"

#include <gtest/gtest.h>

namespace qm {
using namespace Qt::StringLiterals;
namespace {

struct PluralCase {
    qint64 count;
    PluralForms forms;
    QString expected;
};

TEST(PluralRules, CardinalChoosesByCountWithFallbacks) {
    const PluralForms oneOther{.one = u"one"_s, .other = u"other"_s};
    // Filled by position, so the strings must follow the order in which PluralForms declares its
    // members: zero, one, two, few, many, other.
    const PluralForms all{u"zero"_s, u"one"_s, u"two"_s, u"few"_s, u"many"_s, u"other"_s};
    const PluralForms otherOnly{.other = u"other"_s};
    const PluralForms oneOnly{.one = u"one"_s};
    const PluralForms zeroOnly{.zero = u"zero"_s};
    const PluralCase cases[] = {
        {0, oneOther, u"other"_s},  // no zero form: other
        {1, oneOther, u"one"_s},
        {2, oneOther, u"other"_s},
        {21, oneOther, u"other"_s},  // never "one" again, whatever the language
        {-1, oneOther, u"other"_s},
        {0, all, u"zero"_s},
        {1, all, u"one"_s},
        {2, all, u"other"_s},  // two, few and many are never chosen
        {3, all, u"other"_s},
        {11, all, u"other"_s},
        {1, otherOnly, u"other"_s},
        {0, otherOnly, u"other"_s},
        {2, oneOnly, u"2"_s},  // neither form: the number itself
        {0, oneOnly, u"0"_s},
        {1, zeroOnly, u"1"_s},
        {0, zeroOnly, u"zero"_s},
        {1234567, PluralForms{}, u"1234567"_s},
    };
    for (const PluralCase& c : cases) {
        EXPECT_EQ(cardinalPluralRule(c.count, c.forms), c.expected) << c.count;
    }
}

TEST(PluralRules, OrdinalTakesOtherOrTheNumber) {
    EXPECT_EQ(ordinalPluralRule(1, PluralForms{.one = u"one"_s, .other = u"other"_s}), u"other"_s);
    // The one form is no fallback for an ordinal: without other, 3 comes out as "3".
    EXPECT_EQ(ordinalPluralRule(3, PluralForms{.one = u"one"_s}), u"3"_s);
}

}  // namespace
}  // namespace qm
