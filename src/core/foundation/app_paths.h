#pragma once

#include <QString>

namespace qm {

// The application support folder: settings, logs, the database and queued texts live here
// ($XDG_DATA_HOME/Quillmoss, by default ~/.local/share/Quillmoss). Created when missing.
QString appSupportDir();

}  // namespace qm
