#pragma once

#include <QString>

namespace qm {

inline constexpr int kLowestUserPort = 1024;
inline constexpr int kHighestPort = 65535;

// Why what the user typed was refused; the screens word it in the window's language.
enum class InputProblem { none, notANumber, portOutOfRange, notAnIpAddress };

// The outcome of checking what the user typed; `problem` says why when `success` is false.
struct ValidateResult {
    bool success = false;
    InputProblem problem = InputProblem::none;

    bool operator==(const ValidateResult&) const = default;
};

// A port the program may listen on or connect to: an integer from 1024 to 65535.
ValidateResult checkPort(const QString& text);

// An IPv4 address somewhere in the text.
ValidateResult checkIP(const QString& text);

namespace RegexUtils {
// True when the text contains four dotted numbers of 0 to 255 anywhere (not anchored).
bool matches(const QString& text);
}  // namespace RegexUtils

}  // namespace qm
