#pragma once

#include "core/account/app_update_data.h"
#include "core/foundation/notifier.h"

#include <optional>

namespace qm {

// The newer version the update check found; none at start and when none is offered.
class AppUpdateProvider : public Notifier<std::optional<AppUpdateData>> {
public:
    using Notifier<std::optional<AppUpdateData>>::Notifier;
};

}  // namespace qm
