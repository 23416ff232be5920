/*
 * Looks up one locale's entries by key index and turns them into Qt strings. Plain texts and word
 * lists are returned as they are stored, while format and plural pass through join, which fills
 * placeholders and isolates the values in right-to-left locales. Every key must be a valid index
 * into the entries, as no lookup checks it.
 */
#include "core/i18n/translation_root.h"

#include "core/i18n/text_direction.h"

#include <vector>

namespace qm {
namespace {

// The tables are static data, so texts can refer to them without copying.
QString constantText(std::u16string_view text) {
    // The string points into the table instead of owning its characters, so this must not be used
    // for text that can be freed.
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::optional<QString> form(const std::optional<std::u16string_view>& text) {
    // A missing form stays distinct from an empty one, because the resolver falls back only on
    // missing forms.
    if (!text) return std::nullopt;
    return constantText(*text);
}

}  // namespace

TranslationRoot::TranslationRoot(AppLocale locale, CardinalResolver cardinal)
    : locale_(locale), entries_(translationEntries(locale)), cardinal_(std::move(cardinal)) {}

QString TranslationRoot::text(int key) const { return constantText(entries_[key].text); }

QString TranslationRoot::join(QStringView text, std::initializer_list<NamedText> values) const {
    if (!isRightToLeft(locale_)) return joinPlaceholders(text, values);
    // NamedText holds only a view, so the isolated strings need an owner that lives until
    // joinPlaceholders returns.
    std::vector<QString> isolated;
    isolated.reserve(values.size());
    for (const NamedText& value : values) isolated.push_back(isolateValue(value.value, locale_));
    std::vector<NamedText> named;
    named.reserve(values.size());
    for (std::size_t i = 0; i < isolated.size(); ++i) named.push_back({values.begin()[i].name, isolated[i]});
    return joinPlaceholders(text, named);
}

QString TranslationRoot::format(int key, std::initializer_list<NamedText> values) const {
    return join(entries_[key].text, values);
}

QString TranslationRoot::formatPlain(int key, std::initializer_list<NamedText> values) const {
    // Skips join, so no invisible direction marks end up in the data.
    return joinPlaceholders(entries_[key].text, values);
}

// The count only selects the form; to appear in the text it must also be among the values. With
// the built-in rule, a count of 1 without a "one" form takes "other", and without that too the
// result is "1".
QString TranslationRoot::plural(int key, qint64 count, std::initializer_list<NamedText> values) const {
    const auto& f = entries_[key].pluralForms;
    const PluralForms forms{form(f[0]), form(f[1]), form(f[2]), form(f[3]), form(f[4]), form(f[5])};
    const QString chosen = cardinal_ ? cardinal_(count, forms) : cardinalPluralRule(count, forms);
    return join(chosen, values);
}

QStringList TranslationRoot::list(int key) const {
    QStringList words;
    for (const std::u16string_view word : entries_[key].words) words << constantText(word);
    return words;
}

}  // namespace qm
