/*
 * Gives self-drawn widgets the keyboard, screen reader and focus behaviour of real buttons. A
 * widget derives from Activatable and passes its key presses to handleActivationKey, while a
 * factory registered with Qt wraps it in an accessible interface; both routes end in the same
 * activate() and openMenu(). Events for assistive technologies leave through
 * tellAssistiveTechnologies, which also feeds the one listener of the process. The ring functions
 * share one width and one colour, so drawn and styled widgets match.
 */
#include "ui/views/activatable.h"

#include "ui/views/theme_colors.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include <mutex>
#include <utility>

namespace qm {
namespace {

constexpr qreal kRingWidth = 2;

// The single slot for the listener, made on first use and empty until one is set. The reference
// lets the same function serve for reading and for replacing it.
AccessibilityListener& accessibilityListener() {
    static AccessibilityListener listener;
    return listener;
}

class ActivatableAccessible : public QAccessibleWidget {
public:
    ActivatableAccessible(QWidget* widget, Activatable& target)
        : QAccessibleWidget(widget, target.accessibleRole()), target_(target) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Only selectable and selected are taken from the target; other flags it sets in
        // accessibleState() do not get through. A new one needs its own line here.
        const QAccessible::State extra = target_.accessibleState();
        state.selectable = state.selectable || extra.selectable;
        state.selected = extra.selected;
        state.hasPopup = target_.hasMenu();
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Pressing goes in front of what the widget already offers, such as taking the focus, so a
        // client that runs the first action presses it.
        if (target_.hasPressAction()) names.prepend(pressAction());
        if (target_.hasMenu()) names << showMenuAction();
        return names;
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {QStringLiteral("Return"), QStringLiteral("Space")};
        if (action == showMenuAction()) return {QStringLiteral("Shift+F10"), QStringLiteral("Menu")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

    void doAction(const QString& action) override {
        // A client may ask for an action that was not offered. The target is asked again, and what
        // it does not support goes to the base class.
        if (action == pressAction() && target_.hasPressAction()) target_.activate();
        else if (action == showMenuAction() && target_.hasMenu()) target_.openMenu();
        else QAccessibleWidget::doAction(action);
    }

private:
    Activatable& target_;
};

// Activatable is no QObject, so only dynamic_cast can reach it from the object. A null result lets
// Qt go on to its usual interface. Qt keeps the interface it gets, so canActivate() should have
// its lasting answer before the widget is first asked about.
QAccessibleInterface* activatableFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    auto* target = dynamic_cast<Activatable*>(object);
    if (!widget || !target || !target->canActivate()) return nullptr;
    return new ActivatableAccessible(widget, *target);
}

}  // namespace

void installActivatableAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(activatableFactory); });
}

bool handleActivationKey(Activatable& target, const QKeyEvent* event) {
    // Enter on the numeric keypad carries the keypad modifier, which must not count. Other
    // modifiers do: Ctrl+Enter returns false and is left to the caller.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (modifiers != Qt::NoModifier) return false;
            target.activate();
            return true;
        case Qt::Key_F10:
            if (modifiers != Qt::ShiftModifier || !target.hasMenu()) return false;
            target.openMenu();
            return true;
        default: return false;
    }
}

void tellAssistiveTechnologies(QAccessibleEvent& event) {
    QAccessible::updateAccessibility(&event);
    if (const AccessibilityListener& listener = accessibilityListener()) listener(event);
}

AccessibilityListener setAccessibilityListener(AccessibilityListener listener) {
    return std::exchange(accessibilityListener(), std::move(listener));
}

void announceSelectedChange(QWidget* widget) {
    // The flag says which state changed, not its new value, so selecting and deselecting send the
    // same event. The widget's own state has to be updated before this call, since a reader then
    // asks for it.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    tellAssistiveTechnologies(event);
}

QString focusRingRule(const QString& selector, const QWidget* widget) {
    return QStringLiteral("%1:focus { border: %2px solid %3; }").arg(selector).arg(kRingWidth).arg(cssColor(themeColors(widget).onBackground));
}

void showFocusRingAround(QAbstractScrollArea* area) {
    // Class and object name together keep the rule off other scroll areas nested inside. The name
    // is read here once, so it must be set before.
    const QString selector = QStringLiteral("%1#%2").arg(QString::fromLatin1(area->metaObject()->className()), area->objectName());
    area->setStyleSheet(QStringLiteral("%1 { border: %2px solid transparent; border-radius: 6px; }").arg(selector).arg(kRingWidth) +
                        focusRingRule(selector, area));
}

void announce(QWidget* source) {
    QAccessibleEvent event(source, QAccessible::Alert);
    tellAssistiveTechnologies(event);
}

void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius, const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeColors(widget).onBackground, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen paints to both sides of its line. Moving the line in by half of 2 px, from 0 to 1,
    // puts the ink between 0 and 2, so nothing is clipped at the edge of the box.
    const qreal half = kRingWidth / 2;
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

}  // namespace qm
