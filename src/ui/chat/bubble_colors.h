#pragma once

#include <QColor>

class QWidget;

namespace qm {

// The colours of a message item: own items on the primary container colour, the peer's on the
// secondary container colour; text and icons of file items on the secondary's content colour.
struct BubbleColors {
    QColor fill;
    QColor content;
};

BubbleColors bubbleColors(const QWidget* widget, bool isMine);

}  // namespace qm
