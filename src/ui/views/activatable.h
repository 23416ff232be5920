#pragma once

#include <QAccessible>
#include <QRectF>

#include <functional>

class QAbstractScrollArea;
class QKeyEvent;
class QPainter;
class QWidget;

namespace qm {

// A drawn widget that works like a button: Enter, Return and Space press it, Shift+F10 opens its
// menu when it has one, and assistive technologies see it with its role, its press and menu
// actions and its selected state. The Menu key reaches it as a keyboard context-menu event.
class Activatable {
public:
    virtual ~Activatable() = default;

    virtual void activate() = 0;
    // False for a widget of an activatable kind that has nothing to do (a card without a tap).
    virtual bool canActivate() const { return true; }
    virtual bool hasMenu() const { return false; }
    // False for an entry that is only there to be read (a list item without a tap).
    virtual bool hasPressAction() const { return true; }
    // A button unless it says otherwise (a tab, for one).
    virtual QAccessible::Role accessibleRole() const { return QAccessible::Button; }
    virtual void openMenu() {}
    // States beyond focus and visibility, e.g. selected.
    virtual QAccessible::State accessibleState() const { return {}; }
};

// Makes assistive technologies see every Activatable widget as above; safe to call repeatedly.
void installActivatableAccessibility();

// Runs the activation or menu key in `event` on `target`; false when the key is not one of them.
bool handleActivationKey(Activatable& target, const QKeyEvent* event);

// Tells assistive technologies of `event`. What the program's own views tell them goes through
// here, so the listener hears it too (the tests listen: no assistive technology runs with them).
void tellAssistiveTechnologies(QAccessibleEvent& event);
using AccessibilityListener = std::function<void(QAccessibleEvent& event)>;
// Installs `listener` (an empty one removes it) and returns the one it replaces.
AccessibilityListener setAccessibilityListener(AccessibilityListener listener);

// Tells assistive technologies that `widget`'s selected state changed.
void announceSelectedChange(QWidget* widget);

// Tells assistive technologies of news the user did not ask for (an offer arrived, a transfer
// ended): an alert from `source`, whose accessible name says what happened.
void announce(QWidget* source);

// A style-sheet rule that gives `selector` the same ring while it has the keyboard focus; widgets
// with a style sheet of their own need it there.
QString focusRingRule(const QString& selector, const QWidget* widget);

// A scroll area that is a Tab stop of its own (its arrows scroll it) shows the same ring around
// its frame; the ring's room is kept while it is off, so the content stays put. Needs an object name.
void showFocusRingAround(QAbstractScrollArea* area);

// The keyboard-focus ring of drawn widgets: the same 2 px ring the buttons show, inside `box`.
void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius, const QWidget* widget);

}  // namespace qm
