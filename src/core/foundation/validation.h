#pragma once

#include <QString>

namespace qm {

// The outcome of checking what the user typed; `message` is shown when `success` is false.
struct ValidateResult {
    bool success = false;
    QString message;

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
