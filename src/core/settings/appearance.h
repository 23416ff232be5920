#pragma once

#include <QString>

#include <optional>

namespace qm {

// The colour the theme is generated from; stored by name.
enum class ColorMode { system, blue, green, purple, orange, pink, red, teal, cyan, indigo, amber, gray };

// Light, dark, or whatever the desktop uses; stored by name.
enum class ThemeMode { system, light, dark };

QString enumName(ColorMode value);
QString enumName(ThemeMode value);

// The value whose name is exactly `name`.
std::optional<ColorMode> parseColorMode(const QString& name);
std::optional<ThemeMode> parseThemeMode(const QString& name);

}  // namespace qm
