#pragma once

#include <QString>

#include <optional>

namespace qm {

// Names the system and the browser of a User-Agent text; the first rule that matches decides.
class UserAgentAnalyzer {
public:
    static std::optional<QString> getOS(const QString& userAgent);
    static std::optional<QString> getBrowser(const QString& userAgent);

    // "Browser (System)", the one that is known, or "Unknown" (also without a header).
    static QString describe(const std::optional<QString>& userAgent);
};

}  // namespace qm
