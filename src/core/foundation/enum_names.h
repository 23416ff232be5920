#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace qm {

// An enumeration's values with their names, in declaration order.
template <typename E, std::size_t N>
using EnumNameTable = std::array<std::pair<E, std::u16string_view>, N>;

template <typename E, std::size_t N>
QString nameIn(const EnumNameTable<E, N>& table, E value) {
    for (const auto& [candidate, name] : table) {
        if (candidate == value) return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
    }
    return {};
}

// The first value, in declaration order, whose name equals `name`.
template <typename E, std::size_t N>
std::optional<E> parseIn(const EnumNameTable<E, N>& table, const QString& name) {
    for (const auto& [candidate, candidateName] : table) {
        if (name == QStringView(candidateName.data(), static_cast<qsizetype>(candidateName.size()))) return candidate;
    }
    return std::nullopt;
}

}  // namespace qm
