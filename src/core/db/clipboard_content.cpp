/*
 * Converts a clipboard item between its stored row and the form the screens hold, carrying the
 * flag and raw text across unchanged; decoding happens only when the real text is asked for.
 */
#include "core/db/clipboard_content.h"

#include <QByteArray>
#include <QStringDecoder>

namespace qm {

Result<QString> ClipboardContent::realContent() const {
    if (!base64Encoded) return content;
    // A character outside Latin-1 becomes '?', which Base64 does not know, so it ends as an error
    // too.
    const auto decoded = QByteArray::fromBase64Encoding(content.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return Error{QStringLiteral("The clipboard content is not valid Base64")};
    // Stateless reports a sequence cut off at the end as an error instead of waiting for more
    // bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*decoded);
    if (utf8.hasError()) return Error{QStringLiteral("The clipboard content is not valid UTF-8")};
    return text;
}

ClipboardContentTbCompanion ClipboardContent::toCompanion() const {
    return {.content = content, .createTime = createTime, .sender = sender, .base64Encoded = base64Encoded};
}

ClipboardContent ClipboardContent::fromRow(const ClipboardContentTbData& row) {
    return {row.id, row.content, row.createTime, row.sender, row.base64Encoded};
}

}  // namespace qm
