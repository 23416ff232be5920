/*
 * Shows or hides the window and keeps the optional sleep flag in step; show() alone would leave a
 * minimised window minimised, hence showNormal().
 */
#include "ui/window/window_visibility.h"

#include <QWidget>

namespace qm {

void showFromTray(QWidget& window, Notifier<bool>* sleep) {
    if (window.isMinimized()) {
        window.showNormal();
    } else {
        window.show();
    }
    window.raise();
    window.activateWindow();
    if (sleep) sleep->setState(false);
}

void hideToTray(QWidget& window, Notifier<bool>* sleep) {
    window.hide();
    if (sleep) sleep->setState(true);
}

}  // namespace qm
