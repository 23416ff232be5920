#pragma once

#include <functional>

class QWidget;

namespace qm {

// Runs `apply` now and again whenever `widget`'s palette or style changes, while the widget lives:
// colours drawn into icons or style sheets then follow a change of theme made while it is open.
void followTheme(QWidget* widget, std::function<void()> apply);

}  // namespace qm
