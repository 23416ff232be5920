#pragma once

#include <QString>

namespace qm {

// The name with "-" and `count` before its extension, for a name that is taken: photo.JPG with 2
// gives photo-2.jpg, report-1.pdf with 3 gives report-3.pdf (a trailing "-<digits>" is replaced),
// README gives README-2. The extension is lower-cased.
QString withCount(const QString& fileName, int count);

}  // namespace qm
