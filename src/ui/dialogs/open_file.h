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
    // Hands the file to the desktop; empty for QDesktopServices::openUrl.
    std::function<bool(const QUrl&)> openUrl;
};

// Opens the file at `path` with the system's default application. The desktop's opener starts
// without complaint even when no application takes the file, so its type is looked up first;
// without one, a toast says so. When the system reports a failure and `context` is still there,
// the cannot-open notice tells the user. Returns at once: the look-up runs in the background.
void openFile(QWidget* context, FileType type, const QString& path);
void openFileWith(QWidget* context, const QString& path, DesktopOpener opener);

// How a screen opens a file; tests give one that records the call.
using FileOpener = std::function<void(QWidget* context, FileType type, const QString& path)>;

}  // namespace qm
