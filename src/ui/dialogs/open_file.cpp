#include "ui/dialogs/open_file.h"

#include "ui/dialogs/small_dialogs.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace qm {

void openFile(QWidget* context, FileType /*type*/, const QString& path) {
    // Installing packages is a mobile matter; here every kind goes to the default application.
    const QPointer<QWidget> screen(context);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
    if (screen) CannotOpenFileDialog::open(screen, path);
}

}  // namespace qm
