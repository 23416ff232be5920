#include "core/foundation/peer_text.h"

#include <algorithm>

namespace qm {
namespace {

// The marks, embeddings, overrides and isolates of bidirectional text: in a log line they turn what
// follows around ("invoice\u202Efdp.exe" reads as "invoiceexe.pdf") or hide where a text ends.
bool isBidiControl(char16_t c) {
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool needsEscape(QChar c) {
    // Printable ASCII, most of any name, is never escaped: the category look-up is skipped for it.
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f) return false;
    if (isBidiControl(c.unicode())) return true;
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

QString escaped(QChar c) {
    switch (c.unicode()) {
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    case u'\t': return QStringLiteral("\\t");
    default: break;
    }
    if (c.unicode() < 0x100) return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
}

}  // namespace

QString peerText(QStringView text, qsizetype maxLength) {
    qsizetype kept = std::min(text.size(), maxLength);
    // Never keep half of a surrogate pair.
    if (kept < text.size() && kept > 0 && text[kept - 1].isHighSurrogate()) --kept;
    // Most texts are kept as they are: copied whole rather than a character at a time.
    if (!text.isEmpty() && kept == text.size() && std::none_of(text.begin(), text.end(), needsEscape)) return text.toString();
    // An escape is longer than the character it stands for: the bound counts what is written.
    QString safe;
    safe.reserve(kept + 1);
    bool cut = kept < text.size();
    for (const QChar c : text.first(kept)) {
        const QString piece = needsEscape(c) ? escaped(c) : QString(c);
        if (safe.size() + piece.size() > maxLength) {
            cut = true;
            break;
        }
        safe += piece;
    }
    if (cut && !safe.isEmpty() && safe.back().isHighSurrogate()) safe.chop(1);
    if (cut) safe += QChar(0x2026);
    return safe;
}

}  // namespace qm
