#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <functional>
#include <optional>

namespace qm {

// The preference key of the device id (outside the "pn_" family).
inline const QString kDeviceIdKey = QStringLiteral("__device_id");

// A new desktop device id: "sp_" and the MD5 hex of a fresh random UUID v4 in its 36-character
// text form.
QString makeDesktopDeviceId();

// The stored id when there is one; else a new desktop id, stored through `store` before it is
// returned. A failed write is returned and no id is handed out, so the id never changes once used.
Result<QString> getDeviceId(const std::optional<QString>& stored, const std::function<Status(const QString&)>& store);

}  // namespace qm
