#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace qm {

// Text sizes are given as pixels of a desktop at 96 dots per inch. They are applied as points,
// so text grows with the desktop's font resolution (a larger font setting) like the rest of it.
qreal designPointSize(qreal pixelSize);
void setDesignSize(QFont& font, qreal pixelSize);
// The same size for a style sheet's font-size.
QString cssFontSize(qreal pixelSize);

// Sets a widget's text to `pixelSize` and `weight`, and to `color` when one is given.
void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal, const QColor& color = {});

// Puts the label's text at the leading edge of its layout direction whatever the text's own: a
// Chinese heading or a Latin value in a right-to-left window starts at the right. The label keeps
// to that edge after every later change of its direction (a new locale, a new parent).
void alignToLeadingEdge(QLabel* label);

// A new label with `text` that keeps to the leading edge.
QLabel* makeLeadingLabel(const QString& text, QWidget* parent);

}  // namespace qm
