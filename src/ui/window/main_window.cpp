/*
 * A plain main window that starts with the program's title.
 */
#include "ui/window/main_window.h"

namespace qm {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quillmoss"));
}

}  // namespace qm
