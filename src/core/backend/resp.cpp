#include "core/backend/resp.h"

namespace qm {

Resp Resp::failure(const QString& message, OrderedJson data) { return Resp{kClientFailure, message, std::move(data)}; }

QString Resp::toString() const {
    return QStringLiteral("Resp(code: %1, msg: %2, data: %3)")
        .arg(code)
        .arg(msg, QString::fromUtf8(jsonBytes(data)));
}

OrderedJson Resp::toJson() const { return {{"code", code}, {"msg", toJsonText(msg)}, {"data", data}}; }

Result<Resp> Resp::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("Resp"));
    Resp resp{f.requiredInt("code"), f.requiredText("msg"), {}};
    if (f.failed()) return f.error();
    if (const auto data = json.find("data"); data != json.end()) resp.data = *data;
    return resp;
}

}  // namespace qm
