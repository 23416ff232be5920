#pragma once

class QWidget;

namespace qm {

// Which corners of a window are rounded.
enum class RoundedCorners { all, top };

// Cuts a frameless window's outline to its rounded corners. A window shape shows what lies under
// the corners; a translucent window shows them black without a compositing window manager. Call
// on every resize.
void cutWindowCorners(QWidget* window, int radius, RoundedCorners corners);

}  // namespace qm
