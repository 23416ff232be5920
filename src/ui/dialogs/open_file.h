#pragma once

#include "core/foundation/file_type.h"

#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace qm {

// How openFile reaches the desktop.
struct DesktopOpener {
    // The program asked for the default application of a media type ("xdg-mime query default
    // TYPE"); it prints nothing when no application takes that type. A program that cannot be
    // started leaves the decision to `openUrl`.
    QString handlerQuery = QStringLiteral("xdg-mime");
    // The program that opens the file ("xdg-open FILE"). It fails when the application it picked
    // cannot start (a terminal application without a terminal, say) and, on a plain desktop, runs
    // as long as that application does. A program that cannot be started leaves it to `openUrl`.
    QString fileOpener = QStringLiteral("xdg-open");
    // Hands the file to the desktop; empty for QDesktopServices::openUrl.
    std::function<bool(const QUrl&)> openUrl;
};

// Opens the file at `path` with the system's default application. The desktop's opener starts
// without complaint even when no application takes the file, so its type is looked up first;
// without one, a toast says so. When the opener fails, a toast says the system could not open the
// file; when the desktop refuses it outright, the cannot-open notice tells the user. Neither reaches
// a `context` that is gone. Returns at once: the look-up runs in the background.
void openFile(QWidget* context, FileType type, const QString& path);
void openFileWith(QWidget* context, const QString& path, DesktopOpener opener);

// How a screen opens a file; tests give one that records the call.
using FileOpener = std::function<void(QWidget* context, FileType type, const QString& path)>;

}  // namespace qm
