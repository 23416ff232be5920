/*
 * Wraps code, message and data in one JSON body; the HTTP status stays 200 for refusals too.
 */
#include "standin/envelope.h"

namespace qm::standin {

HttpResponse envelope(Code code, const QString& msg, const OrderedJson& data) {
    const OrderedJson body{{"code", static_cast<int>(code)}, {"msg", toJsonText(msg)}, {"data", data}};
    return HttpResponse::text(200, jsonBytes(body), "application/json");
}

}  // namespace qm::standin
