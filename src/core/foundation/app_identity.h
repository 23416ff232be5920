#pragma once

#include <QString>

namespace qm {

// The reverse-DNS id that names the program to the desktop: the installed launcher and metadata
// files, the window's class, the tray icon and the program's folder under the temporary folder.
QString applicationId();

}  // namespace qm
