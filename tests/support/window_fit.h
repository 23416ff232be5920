#pragma once

// Whether a window at some size still shows every control it offers.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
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

// Every visible label and button of `window` has the room its text asks for: a one-line text its
// whole width, a wrapped one the height it needs at its width. Controls made to shrink with an
// ellipsis (a smaller minimum than their wish) are left out.
inline void expectTextsFit(const QWidget& window) {
    const auto check = [&window](const QWidget& control, const QString& text) {
        if (!control.isVisibleTo(&window) || text.isEmpty()) return;
        const auto* label = qobject_cast<const QLabel*>(&control);
        if (label && label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << "wrapped text cut at its end: " << text.toStdString() << " in " << label->width() << "x" << label->height();
            return;
        }
        const QSize wish = control.sizeHint();
        const QSize least = control.minimumSizeHint();
        if (least.isValid() && least.width() < wish.width()) return;
        EXPECT_LE(wish.width(), control.width())
            << control.metaObject()->className() << " " << control.objectName().toStdString() << " cuts its text: "
            << text.toStdString() << " (" << wish.width() << " wanted, " << control.width() << " given)";
    };
    for (const QLabel* label : window.findChildren<QLabel*>()) check(*label, label->text());
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) check(*button, button->text());
}

}  // namespace qm::test
