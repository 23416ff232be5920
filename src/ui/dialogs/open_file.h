#pragma once

#include "core/lan/file_type.h"

#include <QString>

#include <functional>

class QWidget;

namespace qm {

// Opens the file at `path` with the system's default application. When the system reports a
// failure and `context` is still there, the cannot-open notice tells the user.
void openFile(QWidget* context, FileType type, const QString& path);

// How a screen opens a file; tests give one that records the call.
using FileOpener = std::function<void(QWidget* context, FileType type, const QString& path)>;

}  // namespace qm
