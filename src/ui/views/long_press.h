#pragma once

namespace qm {

// How long a press is held before it counts as a long press (which opens an item's menu).
inline constexpr int kLongPressMs = 500;

}  // namespace qm
