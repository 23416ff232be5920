/*
 * Converts the answer envelope to and from JSON through one field table, which serves both
 * directions and so keeps them in step.
 */
#include "core/backend/resp.h"

#include "core/foundation/json_record.h"

namespace qm {
namespace {

// Any value, so it is written as it is and a missing one reads as null.
void writeData(const Resp& resp, const char* key, OrderedJson& object) { object[key] = resp.data; }

void readData(JsonFields& fields, const char* key, Resp& resp) {
    // With the key missing, data keeps its default, null.
    if (const OrderedJson* data = fields.optionalValue(key)) resp.data = *data;
}

constexpr JsonField<Resp> kRespFields[] = {
    requiredKey<&Resp::code>("code"),
    requiredKey<&Resp::msg>("msg"),
    {"data", writeData, readData},
};

}  // namespace

Resp Resp::failure(const QString& message, OrderedJson data) { return Resp{kClientFailure, message, std::move(data)}; }

QString Resp::toString() const {
    // msg and data are filled in by one call, so a "%3" inside msg is not taken for a placeholder.
    return QStringLiteral("Resp(code: %1, msg: %2, data: %3)")
        .arg(code)
        .arg(msg, QString::fromUtf8(jsonBytes(data)));
}

OrderedJson Resp::toJson() const { return writeRecord(*this, kRespFields); }

Result<Resp> Resp::fromJson(const OrderedJson& json) { return readRecord<Resp>(json, QStringLiteral("Resp"), kRespFields); }

}  // namespace qm
