#include "app/app_container.h"
#include "ui/window/main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    qm::AppContainer container;
    qm::MainWindow window;
    window.show();
    return QApplication::exec();
}
