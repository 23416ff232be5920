#pragma once

// Whether a window at some size still shows every control it offers.
#include <QAbstractScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm::test {

// A control inside a scrolling view is reached by scrolling: the view stands for it.
inline bool scrolledIntoReach(const QWidget& control, const QWidget& window) {
    for (const QWidget* up = control.parentWidget(); up && up != &window; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        if (area && area->viewport() == up) return true;
    }
    return false;
}

// Every visible control of `window` (a widget that takes the keyboard) has a size and lies whole
// inside the window.
inline void expectControlsInside(const QWidget& window) {
    const QRect frame = window.rect();
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window) || control->focusPolicy() == Qt::NoFocus) continue;
        if (scrolledIntoReach(*control, window)) continue;
        const QRect shown(control->mapTo(&window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(!shown.isEmpty() && frame.contains(shown))
            << control->metaObject()->className() << " " << control->objectName().toStdString() << " at "
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    }
}

}  // namespace qm::test
