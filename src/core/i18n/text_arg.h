#pragma once

#include <QString>
#include <QStringView>

#include <concepts>
#include <initializer_list>
#include <span>
#include <utility>

namespace qm {

// A value joined into a translated text as it is: a number as its decimal digits, a text
// unchanged. No grouping, no further formatting.
class TextArg {
public:
    TextArg(QString text) : text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
    TextArg(QStringView text) : text_(text.toString()) {}  // NOLINT(google-explicit-constructor)
    TextArg(const char16_t* text) : text_(QString::fromUtf16(text)) {}  // NOLINT(google-explicit-constructor)
    template <std::integral Number>
        requires(!std::same_as<Number, bool> && !std::same_as<Number, char> && !std::same_as<Number, char16_t> &&
                 !std::same_as<Number, char32_t> && !std::same_as<Number, wchar_t>)
    TextArg(Number number) : text_(QString::number(number)) {}  // NOLINT(google-explicit-constructor)

    const QString& text() const { return text_; }

private:
    QString text_;
};

// A placeholder name and the text that replaces it.
struct NamedText {
    std::u16string_view name;
    QStringView value;
};

// Puts each value in place of its {name} placeholders in one pass, so a value that itself looks
// like a placeholder stays as it is. Braces that name no given value are kept.
QString joinPlaceholders(QStringView text, std::span<const NamedText> values);
inline QString joinPlaceholders(QStringView text, std::initializer_list<NamedText> values) {
    return joinPlaceholders(text, std::span<const NamedText>(values.begin(), values.size()));
}

}  // namespace qm
