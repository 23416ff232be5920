#pragma once

// What the program's views tell assistive technologies while a test runs, each event with what its
// source said at the time it was sent.
#include "ui/views/activatable.h"

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

namespace qm::test {

struct HeardEvent {
    QPointer<QObject> object;
    QAccessible::Event type;
    int child;                   // -1 for the object itself
    QString name;                // the source's accessible name when it was sent
    QAccessible::State changed;  // for StateChanged: which states changed
    QAccessible::State state;    // the source's states when it was sent
};

class AccessibilityEvents {
public:
    AccessibilityEvents() : previous_(setAccessibilityListener([this](QAccessibleEvent& event) { record(event); })) {}
    ~AccessibilityEvents() { setAccessibilityListener(std::move(previous_)); }
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    void clear() { heard_.clear(); }

    // The events of `type` sent for `object` (or one of its children), in order; from any source
    // without an object.
    std::vector<HeardEvent> of(QAccessible::Event type, const QObject* object = nullptr) const {
        std::vector<HeardEvent> found;
        for (const HeardEvent& event : heard_)
            if (event.type == type && (!object || event.object == object)) found.push_back(event);
        return found;
    }

    // The names that events of `type` carried, in order.
    QStringList names(QAccessible::Event type) const {
        QStringList said;
        for (const HeardEvent& event : of(type)) said << event.name;
        return said;
    }

private:
    void record(QAccessibleEvent& event) {
        HeardEvent heard{event.object(), event.type(), event.child(), {}, {}, {}};
        if (event.type() == QAccessible::StateChanged)
            heard.changed = static_cast<QAccessibleStateChangeEvent&>(event).changedStates();
        if (QAccessibleInterface* source = event.accessibleInterface(); source && source->isValid()) {
            heard.name = source->text(QAccessible::Name);
            heard.state = source->state();
        }
        heard_.push_back(heard);
    }

    AccessibilityListener previous_;
    std::vector<HeardEvent> heard_;
};

}  // namespace qm::test
