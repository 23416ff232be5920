#pragma once

#include <QString>

class QWidget;

namespace qm {

class PreviewFactory;

// The previews module (video player and PDF renderer), loaded the first time a preview needs it.
// It is looked for next to the program (the build folder) and in the program's private library
// folder (an installed program), unless a folder was chosen.
class PreviewModule {
public:
    // The module's factory, loaded on the first call; null when the module is missing or does not
    // load, after logging why. A failed load is tried again at the next call.
    static PreviewFactory* factory();
    // Looks only in `folder` from now on (tests; an empty folder name restores the default), from
    // the next call of factory() on.
    static void setFolder(const QString& folder);
    // The message a preview shows in place of its content when the module is missing or broken.
    static QWidget* unavailableView(QWidget* parent);
};

}  // namespace qm
