#pragma once

#include "core/foundation/outside_name.h"

#include <QString>

#include <optional>

namespace qm {

// Why a name from outside gets no path, in the current language, with the name cut short.
QString refusedNameText(const NameRefusal& refusal);
// Why checkOutsideName refuses `name`; none when it takes it.
std::optional<QString> refusedNameText(const QString& name, OutsideName kind);

}  // namespace qm
