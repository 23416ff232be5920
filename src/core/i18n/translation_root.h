#pragma once

#include "core/i18n/app_locale.h"
#include "core/i18n/plural_rules.h"
#include "core/i18n/text_arg.h"
#include "core/i18n/translation_entry.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace qm {

// What the sections of one locale's translations read from: that locale's entries and the
// plural resolver the root was built with. Key indexes come from the generated accessors.
class TranslationRoot {
public:
    TranslationRoot(AppLocale locale, CardinalResolver cardinal);

    AppLocale locale() const { return locale_; }
    // Empty when the root was built without one; plurals then use the built-in rule.
    const CardinalResolver& cardinalResolver() const { return cardinal_; }

    QString text(int key) const;
    QString format(int key, std::initializer_list<NamedText> values) const;
    // Values joined as they are, for texts that become data rather than being shown.
    QString formatPlain(int key, std::initializer_list<NamedText> values) const;
    QString plural(int key, qint64 count, std::initializer_list<NamedText> values) const;
    QStringList list(int key) const;

private:
    // Values keep their own order inside right-to-left texts.
    QString join(QStringView text, std::initializer_list<NamedText> values) const;

    AppLocale locale_;
    std::span<const TranslationEntry> entries_;
    CardinalResolver cardinal_;
};

}  // namespace qm
