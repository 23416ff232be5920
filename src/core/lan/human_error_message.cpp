/*
 * Words a failed request for the user: from the peer's status and body when there is a response,
 * otherwise from the failure's own description.
 */
#include "core/lan/human_error_message.h"

#include "core/foundation/json_fields.h"

namespace qm {
namespace {

QString answerText(const ClientResponse& response) {
    // The final `false` turns parse exceptions off: a body that is not JSON yields a discarded
    // value, which is neither object nor string and so ends as raw text below.
    const OrderedJson json = OrderedJson::parse(response.body.cbegin(), response.body.cend(), nullptr, false);
    if (json.is_object()) {
        const auto message = json.find("message");
        if (message != json.end() && message->is_string()) return fromJsonText(*message);
        return QString::fromUtf8(response.body);  // an object without a message: shown as it came
    }
    if (json.is_string()) return fromJsonText(json);
    if (response.body.trimmed().isEmpty()) return QStringLiteral("no message in the answer");
    return QString::fromUtf8(response.body);
}

}  // namespace

QString humanErrorMessage(const HttpFailure& failure) {
    if (!failure.response) return failure.toString();
    // Status 403 with the body {"message":"No permission"} reads "[403] No permission".
    return QStringLiteral("[%1] %2").arg(failure.response->status).arg(answerText(*failure.response));
}

Error humanError(const HttpFailure& failure) {
    Error error = failure.error();
    error.message = humanErrorMessage(failure);
    return error;
}

}  // namespace qm
