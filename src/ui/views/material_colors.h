#pragma once

#include <QColor>

namespace qm {

// Fixed colours of the screens, the same in both schemes: states of transfers and drives, and the
// tints of their icons.
inline const QColor kBlue{0x21, 0x96, 0xF3};
inline const QColor kGreen{0x4C, 0xAF, 0x50};
inline const QColor kOrange{0xFF, 0x98, 0x00};
inline const QColor kRed{0xF4, 0x43, 0x36};
inline const QColor kGrey{0x9E, 0x9E, 0x9E};

}  // namespace qm
