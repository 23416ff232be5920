/*
 * Turns two path macros, which must be string literals, into QStrings.
 */
#include "build_folders.h"

namespace qm::test {

QString sourceFolder() { return QStringLiteral(QUILLMOSS_SOURCE_DIR); }

QString buildFolder() { return QStringLiteral(QUILLMOSS_BINARY_DIR); }

}  // namespace qm::test
