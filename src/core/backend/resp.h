#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"

#include <QString>

namespace qm {

// The envelope of every backend answer, and the result of most backend operations.
struct Resp {
    qint64 code = 0;  // 0 success; -1 a failure made by the client
    QString msg;
    OrderedJson data;  // any JSON value, null included

    bool operator==(const Resp&) const = default;

    bool isSuccess() const { return code == 0; }

    // Backend codes the client acts on.
    static constexpr qint64 kNotSignedIn = 401;
    static constexpr qint64 kStorageNotConfigured = 4016;
    static constexpr qint64 kTooManyDevices = 4022;
    static constexpr qint64 kClientFailure = -1;

    // A failure made by the client, carrying `data` (an empty list unless the operation says otherwise).
    static Resp failure(const QString& message, OrderedJson data = OrderedJson::array());

    // "Resp(code: 0, msg: ok, data: {...})".
    QString toString() const;

    OrderedJson toJson() const;
    // "code" a whole number and "msg" a text, both required; "data" any value or missing (null).
    static Result<Resp> fromJson(const OrderedJson& json);
};

}  // namespace qm
