#pragma once

#include "core/foundation/result.h"

#include <QFileDevice>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace qm {

// Small JSON files written whole. Writing goes through a temporary file beside the target that is
// flushed and renamed over it, so readers only ever see a complete file.

// The file's bytes, none when it does not exist, or an error when it exists but cannot be read.
Result<std::optional<QByteArray>> readWholeFile(const QString& path);

// Writes `value` to `path` atomically. `permissions`, when given, are set on the new file before
// any byte is written to it.
Status writeJsonFile(const QString& path, const nlohmann::json& value,
                     std::optional<QFileDevice::Permissions> permissions = std::nullopt);

}  // namespace qm
