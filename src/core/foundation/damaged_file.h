#pragma once

#include "core/foundation/result.h"

#include <QDateTime>
#include <QString>

namespace qm {

// Moves a file whose content cannot be read out of the way, keeping it beside the original as
// "<name>.damaged-<yyyyMMdd-HHmmss>" (then "-2", "-3", ... when that name is taken), so that what
// it still holds can be recovered by hand. Yields the path it now has.
Result<QString> setAsideDamagedFile(const QString& path, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace qm
