/*
 * Turns the number set by the build into decimal text.
 */
#include "core/foundation/build_number.h"

namespace qm {

QString buildNumber() { return QString::number(QUILLMOSS_BUILD_NUMBER); }

}  // namespace qm
