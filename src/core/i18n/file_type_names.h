#pragma once

#include "core/foundation/file_type.h"

#include <QString>

namespace qm {

// The label lists show for a kind, in the current locale.
QString fileTypeName(FileType type);

// The short word a row shows for the kind of its one file, in the current locale: "image", "画像".
QString fileKindName(FileType type);

}  // namespace qm
