#include "core/foundation/app_identity.h"

namespace qm {

// The build sets the id, so the installed launcher files and the running program agree on it.
QString applicationId() { return QStringLiteral(QUILLMOSS_APP_ID); }

}  // namespace qm
