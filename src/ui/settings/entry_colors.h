#pragma once

#include <QColor>

namespace qm {

// The fixed tints of the settings screens' icon tiles and status marks.
inline const QColor kEntryBlue(0x21, 0x96, 0xF3);
inline const QColor kEntryGreen(0x4C, 0xAF, 0x50);
inline const QColor kEntryOrange(0xFF, 0x98, 0x00);
inline const QColor kEntryPurple(0x9C, 0x27, 0xB0);
inline const QColor kEntryTeal(0x00, 0x96, 0x88);
inline const QColor kEntryRed(0xF4, 0x43, 0x36);

}  // namespace qm
