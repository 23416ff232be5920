#pragma once

#include "core/foundation/notifier.h"

class QWidget;

namespace qm {

// Brings the window forward (shown, raised, focused) and clears the sleep flag, when given.
void showFromTray(QWidget& window, Notifier<bool>* sleep);

// Hides the window and sets the sleep flag, when given.
void hideToTray(QWidget& window, Notifier<bool>* sleep);

}  // namespace qm
