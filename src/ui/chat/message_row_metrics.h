#pragma once

namespace qm {

// The spacing and limits shared by the message rows of LAN and cloud conversations.
inline constexpr int kRowPaddingX = 12;
inline constexpr int kRowPaddingY = 4;
inline constexpr int kStatusHeight = 24;
inline constexpr int kMaxTextLines = 20;

}  // namespace qm
