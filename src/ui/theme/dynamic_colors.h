#pragma once

#include "ui/theme/color_scheme.h"

#include <memory>

namespace qm {

// The two schemes the `system` colour mode uses when the platform supplies them.
struct DynamicColors {
    ColorScheme light;
    ColorScheme dark;

    bool operator==(const DynamicColors&) const = default;
};

// The light scheme from 0x0000B2B3 and the dark one from purple 0xFF9C27B0. Made once at start.
std::shared_ptr<const DynamicColors> getDynamicColors();

}  // namespace qm
