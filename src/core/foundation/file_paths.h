#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <optional>

namespace qm {

// The folder received files go to unless the settings name one: the platform's downloads folder,
// created when missing, else $HOME/Downloads when it exists, else $HOME. Always with "/" separators.
Result<QString> getDefaultDestinationDirectory();

// The same choice from given inputs: the platform's downloads folder (if any) and $HOME (if set).
Result<QString> chooseDefaultDestination(const std::optional<QString>& platformDownloads,
                                         const std::optional<QString>& home);

// "<temp>/<bundle id>/cache" and its "clipboard" sub-folder, created with their parents.
Result<QString> tempCachePath();
Result<QString> clipboardCachePath();

}  // namespace qm
