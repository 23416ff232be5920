#pragma once

#include <QMainWindow>

namespace qm {

// The desktop window that hosts the home shell.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace qm
