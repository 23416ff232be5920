#pragma once

#include <QColor>

class QAbstractButton;

namespace qm {

// Which way an arrow leads in reading order.
enum class ArrowSense { back, forward };

// Gives `button` the arrow that leads back (or forward) in its layout direction and swaps it when
// the direction changes: in right-to-left layouts back points right. Once per button. Only arrows flip; pictures
// of things (files, devices) never do.
void setArrowIcon(QAbstractButton* button, ArrowSense sense, const QColor& color);

}  // namespace qm
