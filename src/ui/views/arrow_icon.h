#pragma once

#include <QColor>
#include <QPalette>

class QAbstractButton;

namespace qm {

// Which way an arrow leads in reading order.
enum class ArrowSense { back, forward };

// Gives `button` the arrow that leads back (or forward) in its layout direction and swaps it when
// the direction changes: in right-to-left layouts back points right. Once per button. Only arrows flip; pictures
// of things (files, devices) never do.
void setArrowIcon(QAbstractButton* button, ArrowSense sense, const QColor& color);
// The same in the button's colour for `role`, drawn again when the theme changes.
void setArrowIcon(QAbstractButton* button, ArrowSense sense, QPalette::ColorRole role = QPalette::WindowText);

}  // namespace qm
