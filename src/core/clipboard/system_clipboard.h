#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <optional>

namespace qm {

// The system clipboard as the clipboard sync reads and writes it.
class SystemClipboard {
public:
    virtual ~SystemClipboard() = default;
    // The plain text it holds; none when it is empty or holds no text.
    virtual std::optional<QString> text() const = 0;
    // Puts `text` on it as plain text; an error when the clipboard did not take it.
    virtual Status setText(const QString& text) = 0;
};

}  // namespace qm
