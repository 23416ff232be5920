/*
 * Decodes a relay text frame into an answer, a message or a frame of another kind, chosen by its
 * "op" text.
 */
#include "core/cloud/relay_frame.h"

#include "core/foundation/json_fields.h"

namespace qm {

Result<RelayFrame> RelayFrame::decode(const QByteArray& text) {
    const Result<OrderedJson> json = parseJsonObject(text);
    if (!json.ok()) return json.error();
    JsonFields f(*json, QStringLiteral("relay frame"));
    const QString op = f.requiredText("op");
    if (f.failed()) return f.error();
    RelayFrame frame;
    if (op == QStringLiteral("result")) {
        frame.kind = Kind::answer;
        frame.seq = f.requiredInt("seq");
        if (f.failed()) return f.error();
        // Read through a separate set of fields, so a bad code or description becomes the frame's
        // result instead of failing the decode. The number is kept, and the waiting request can
        // still be ended.
        JsonFields answer(*json, QStringLiteral("relay result"));
        const ImResult result{answer.requiredInt32("code"), answer.optionalText("desc").value_or(QString())};
        frame.result = answer.failed() ? Result<ImResult>(answer.error()) : Result<ImResult>(result);
        return frame;
    }
    if (op == QStringLiteral("message")) {
        frame.kind = Kind::message;
        frame.message = ImMessage{f.requiredInt32("elemType"), f.optionalText("data"), f.requiredText("sender")};
        if (f.failed()) return f.error();
        return frame;
    }
    // An unknown "op" is no error; the frame keeps its default kind.
    return frame;
}

}  // namespace qm
