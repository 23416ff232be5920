/*
 * Works out the Tab order of a widget tree from its layouts and moves the focus along it. Each
 * call walks the tree afresh, so widgets shown, hidden or added in the meantime count at once and
 * no list needs upkeep. A widget comes before its descendants, and siblings follow their layout.
 */
#include "ui/views/focus_order.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QWidget>

namespace qm {
namespace {

// A widget with a focus proxy is passed over, since focus given to it goes on to the proxy.
bool takesTabFocus(const QWidget* widget) {
    return widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

void addLaidOut(const QLayout* layout, QList<QWidget*>& into) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // Spacers are neither widget nor layout and add nothing.
        if (QWidget* widget = item->widget()) into << widget;
        else if (const QLayout* nested = item->layout()) addLaidOut(nested, into);
    }
}

// The children of `parent` in layout order, then the ones no layout holds.
QList<QWidget*> childrenInLayoutOrder(const QWidget* parent) {
    QList<QWidget*> ordered;
    if (const QLayout* layout = parent->layout()) addLaidOut(layout, ordered);
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !ordered.contains(widget)) ordered << widget;
    }
    return ordered;
}

void collect(QWidget* widget, QList<QWidget*>& into) {
    if (takesTabFocus(widget)) into << widget;
    for (QWidget* child : childrenInLayoutOrder(widget)) {
        // A hidden child is skipped with everything under it. isHidden is enough because
        // focusOrder has checked that the root itself is visible.
        if (child->parentWidget() != widget || child->isWindow() || child->isHidden()) continue;
        collect(child, into);
    }
}

}  // namespace

QList<QWidget*> focusOrder(QWidget* root) {
    QList<QWidget*> order;
    if (root && root->isVisible()) collect(root, order);
    return order;
}

QWidget* firstFocusable(QWidget* root) {
    const QList<QWidget*> order = focusOrder(root);
    return order.isEmpty() ? nullptr : order.first();
}

bool moveFocusInLayoutOrder(QWidget* root, bool next) {
    const QList<QWidget*> order = focusOrder(root);
    if (order.isEmpty()) return false;
    // The focus may sit inside a widget that is not in the order itself (a proxy's owner).
    qsizetype at = -1;
    for (QWidget* widget = QApplication::focusWidget(); widget && at < 0; widget = widget->parentWidget()) {
        at = order.indexOf(widget);
        if (widget == root) break;
    }
    const qsizetype count = order.size();
    // Adding count - 1 steps back without a negative number: with 4 widgets, back from 0 is (0 +
    // 3) % 4 = 3. With no place found, next takes the first and previous the last.
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* focused = order[target];
    focused->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Scroll areas bring their own child into view only when Tab starts inside them.
    for (QWidget* outer = focused->parentWidget(); outer; outer = outer->parentWidget()) {
        // Nested areas are scrolled from the inside out.
        if (auto* area = qobject_cast<QScrollArea*>(outer)) area->ensureWidgetVisible(focused);
    }
    return true;
}

}  // namespace qm
