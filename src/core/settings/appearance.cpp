/*
 * Turns the colour and theme settings into the names they are stored under and back. One table per
 * enum serves both directions, so a name written by enumName is found again by the parse function
 * of the same type.
 */
#include "core/settings/appearance.h"

#include "core/foundation/enum_names.h"

namespace qm {
namespace {

// Changing a text here leaves values already saved under the old one without a match.
constexpr EnumNameTable<ColorMode, 12> kColorModes{{
    {ColorMode::system, u"system"},
    {ColorMode::blue, u"blue"},
    {ColorMode::green, u"green"},
    {ColorMode::purple, u"purple"},
    {ColorMode::orange, u"orange"},
    {ColorMode::pink, u"pink"},
    {ColorMode::red, u"red"},
    {ColorMode::teal, u"teal"},
    {ColorMode::cyan, u"cyan"},
    {ColorMode::indigo, u"indigo"},
    {ColorMode::amber, u"amber"},
    {ColorMode::gray, u"gray"},
}};

constexpr EnumNameTable<ThemeMode, 3> kThemeModes{{
    {ThemeMode::system, u"system"},
    {ThemeMode::light, u"light"},
    {ThemeMode::dark, u"dark"},
}};

}  // namespace

QString enumName(ColorMode value) { return nameIn(kColorModes, value); }
QString enumName(ThemeMode value) { return nameIn(kThemeModes, value); }

std::optional<ColorMode> parseColorMode(const QString& name) { return parseIn(kColorModes, name); }
std::optional<ThemeMode> parseThemeMode(const QString& name) { return parseIn(kThemeModes, name); }

}  // namespace qm
