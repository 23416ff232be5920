#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace qm {

// Sets a widget's text to `pixelSize` and `weight`, and to `color` when one is given.
void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal, const QColor& color = {});

}  // namespace qm
