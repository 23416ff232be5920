#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace qm {

// The forms one plural text has; absent forms are empty.
struct PluralForms {
    std::optional<QString> zero = std::nullopt;
    std::optional<QString> one = std::nullopt;
    std::optional<QString> two = std::nullopt;
    std::optional<QString> few = std::nullopt;
    std::optional<QString> many = std::nullopt;
    std::optional<QString> other = std::nullopt;
};

// Chooses the form for a count; returns the count's decimal text when that form is missing.
using CardinalResolver = std::function<QString(qint64 count, const PluralForms& forms)>;
using OrdinalResolver = std::function<QString(qint64 count, const PluralForms& forms)>;

// The one rule of every locale: 0 takes zero, 1 takes one, each falling back to other; any other
// count takes other. Two, few and many are never chosen.
QString cardinalPluralRule(qint64 count, const PluralForms& forms);

// Ordinals: always other.
QString ordinalPluralRule(qint64 count, const PluralForms& forms);

}  // namespace qm
