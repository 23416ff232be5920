/*
 * Fills {name} placeholders while copying the text once from left to right; inserted values are
 * not scanned again.
 */
#include "core/i18n/text_arg.h"

#include <algorithm>

namespace qm {
namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

QString joinPlaceholders(QStringView text, std::span<const NamedText> values) {
    QString joined;
    joined.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'{') {
            qsizetype end = i + 1;
            while (end < text.size() && isNameChar(text[end])) ++end;
            // An empty name does not count. For "{name}" at index 0, end is 5: the name is the 4
            // characters from index 1, and copying resumes at 6.
            if (end < text.size() && text[end] == u'}' && end > i + 1) {
                const QStringView name = text.sliced(i + 1, end - i - 1);
                const auto value = std::find_if(values.begin(), values.end(),
                                                [&](const NamedText& v) { return name == QStringView(v.name); });
                if (value != values.end()) {
                    joined += value->value;
                    i = end + 1;
                    continue;
                }
            }
        }
        // Only this one character is copied, so in "{{size}" the second brace can still open a
        // placeholder.
        joined += text[i];
        ++i;
    }
    return joined;
}

}  // namespace qm
