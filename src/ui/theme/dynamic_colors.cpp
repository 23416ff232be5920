/*
 * Builds both schemes from fixed seeds on every call and hands them out read-only.
 */
#include "ui/theme/dynamic_colors.h"

namespace qm {

std::shared_ptr<const DynamicColors> getDynamicColors() {
    return std::make_shared<const DynamicColors>(DynamicColors{
        ColorScheme::fromSeed(0x0000B2B3, Brightness::light),
        ColorScheme::fromSeed(0xFF9C27B0, Brightness::dark),
    });
}

}  // namespace qm
