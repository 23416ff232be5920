#pragma once

#include <QFileDevice>
#include <QString>

namespace qm {

// The application support folder: settings, logs, the database and queued texts live here
// ($XDG_DATA_HOME/Quillmoss, by default ~/.local/share/Quillmoss). Created when missing, and
// kept readable by the current user only: what it holds names files, addresses and devices.
QString appSupportDir();

// Modes of the application's own folders (0700) and files (0600).
inline QFileDevice::Permissions ownerOnlyFolder() {
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
}
inline QFileDevice::Permissions ownerOnlyFile() { return QFileDevice::ReadOwner | QFileDevice::WriteOwner; }

}  // namespace qm
