#pragma once

class QAbstractItemView;

namespace qm {

// Screen readers see `view` as a list of its rows, each named by the model's accessible text
// (its display text when it has none) and described by its accessible description, showing only
// while the view is shown and the row lies in the viewport. Qt's own item views report the rows
// of a view on a hidden page as showing. Call once, before anything asks for the view's interface.
void speakListRows(QAbstractItemView* view);

}  // namespace qm
