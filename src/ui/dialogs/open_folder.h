#pragma once

#include <QString>

#include <optional>

namespace qm {

// Opens the system file manager on `folder`, with `fileName` in it selected when given (through
// the desktop's FileManager1 interface, else the folder alone with the system's opener). Logs the
// outcome; the caller hears of no failure.
void openFolder(const std::optional<QString>& fileName, const QString& folder);

}  // namespace qm
