#pragma once

#include <QString>

namespace qm {

// This build's number as the build set it (a whole number in decimal). The backend sees it with
// every request and the update query compares it with the newest release.
QString buildNumber();

}  // namespace qm
