// The main of every test program: an offscreen Qt application around GoogleTest.
#include "support/build_folders.h"
#include "ui/preview/preview_module.h"

#include <QApplication>

#include <gmock/gmock.h>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The previews module lies next to the program, not next to the test programs.
    qm::PreviewModule::setFolder(qm::test::buildFolder() + QStringLiteral("/src/app"));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
