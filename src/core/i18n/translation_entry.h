#pragma once

#include "core/i18n/app_locale.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace qm {

// One key's data in one locale, as the generated tables hold it: a text (maybe with {named}
// placeholders), the forms of a plural, or a word list.
struct TranslationEntry {
    std::u16string_view text;
    // zero, one, two, few, many, other
    std::array<std::optional<std::u16string_view>, 6> pluralForms{};
    std::span<const std::u16string_view> words{};

    friend bool operator==(const TranslationEntry& a, const TranslationEntry& b) {
        return a.text == b.text && a.pluralForms == b.pluralForms && std::ranges::equal(a.words, b.words);
    }
};

// Generated: every key's entry for a locale, English filled in where the locale has none, links
// resolved. Indexes are the same in every locale.
std::span<const TranslationEntry> translationEntries(AppLocale locale);

// Generated: the dotted path of each key ("dialogs.cancelSession.title"), by the same index.
std::span<const std::u16string_view> translationKeyPaths();

}  // namespace qm
