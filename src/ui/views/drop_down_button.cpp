/*
 * Paints a text button whose down arrow has its own room beside the text. The size hint widens the
 * style's size by that room and the painting takes the same room off the text, so both must use
 * the same two constants. Without a menu there is neither room nor arrow.
 */
#include "ui/views/drop_down_button.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace qm {
namespace {

constexpr int kArrowSize = 8;
constexpr int kGap = 6;

}  // namespace

DropDownButton::DropDownButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

QSize DropDownButton::sizeHint() const {
    const QSize text = QToolButton::sizeHint();
    return {text.width() + (menu() ? kGap + kArrowSize : 0), text.height()};
}

void DropDownButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the frame, the focus ring and the text; the arrow takes the end of the row.
    option.features &= ~QStyleOptionToolButton::HasMenu;
    const int arrowRoom = menu() ? kGap + kArrowSize : 0;
    const QRect whole = rect();
    const QRect textRoom = QStyle::visualRect(layoutDirection(), whole, whole.adjusted(0, 0, -arrowRoom, 0));
    const QString text = option.text;
    // With the text taken out, the style paints only the button itself; the text follows
    // separately, cut to the room beside the arrow.
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    painter.drawItemText(textRoom, Qt::AlignCenter, palette(), isEnabled(),
                         fontMetrics().elidedText(text, Qt::ElideRight, textRoom.width()), QPalette::ButtonText);
    if (!menu()) return;
    QStyleOption arrow;
    arrow.initFrom(this);
    // Given for left-to-right and mirrored by visualRect: in a button 100 wide the arrow starts at
    // x 87, and the text room ends at 85.
    const QRect logical(whole.right() - kArrowSize - 4, whole.center().y() - kArrowSize / 2 + 1, kArrowSize, kArrowSize);
    arrow.rect = QStyle::visualRect(layoutDirection(), whole, logical);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
}

}  // namespace qm
