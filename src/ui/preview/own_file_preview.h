#pragma once

#include "core/foundation/file_type.h"

#include <QString>

#include <functional>

class QWidget;

namespace qm {

// Shows `page` above the current screen, with a back bar titled `title` holding `barAction` at its
// end (when given), or without the bar when `withBar` is off.
using PagePusher = std::function<void(QWidget* page, const QString& title, QWidget* barAction, bool withBar)>;

// Opens a PDF or a text file on the program's own page, since the desktop may have no application
// for them; a file that is gone is told through `toast` instead. Returns false, doing nothing, for
// the other kinds.
bool openOwnFilePreview(FileType type, const QString& path, const PagePusher& push,
                        const std::function<void(const QString& text)>& toast);

}  // namespace qm
