#pragma once

#include <QList>

class QWidget;

namespace qm {

// The widgets under `root` that Tab visits, in the order they are laid out: each layout in its
// reading order, depth first, then children that no layout places. Hidden, disabled and
// click-only widgets are left out, and so are other windows.
QList<QWidget*> focusOrder(QWidget* root);

// Moves the keyboard focus to the next (or previous) widget of that order, after the focus widget,
// wrapping around; false when `root` holds none.
bool moveFocusInLayoutOrder(QWidget* root, bool next);

// The first widget of that order under `root`, if any.
QWidget* firstFocusable(QWidget* root);

}  // namespace qm
