/*
 * Replaces Qt's accessible interface for the application object with one that also lists shown
 * popups. Installing registers a factory, and Qt calls it when it needs an interface. Count, child
 * and index lookups all rebuild the same ordered list, so no stored list can go stale, but an
 * index holds only while the windows stay the same.
 */
#include "ui/window/application_accessible.h"

#include <QAccessibleObject>
#include <QGuiApplication>
#include <QWindow>

#include <mutex>

namespace qm {
namespace {

// The windows' root objects: every top-level window as Qt lists them, then the popups shown now.
QObjectList topLevelObjects() {
    QObjectList windows;
    // Kept apart so that popups come last and opening a menu does not shift the indexes of the
    // windows.
    QObjectList popups;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->type() == Qt::Desktop) continue;
        const bool popup = window->type() == Qt::Popup;
        if (popup && !window->isVisible()) continue;
        QAccessibleInterface* root = window->accessibleRoot();
        if (!root || !root->object()) continue;
        (popup ? popups : windows).append(root->object());
    }
    return windows + popups;
}

class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(topLevelObjects().size()); }

    QAccessibleInterface* child(int index) const override {
        const QObjectList objects = topLevelObjects();
        // The list may have shrunk since the caller asked for the count, hence the range check. Qt
        // caches and owns the interface returned.
        return index >= 0 && index < objects.size() ? QAccessible::queryAccessibleInterface(objects.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(topLevelObjects().indexOf(child->object())) : -1;
    }
};

QAccessibleInterface* applicationFactory(const QString&, QObject* object) {
    // Qt asks factories about other objects too; null leaves those to the remaining factories.
    return object && object == QCoreApplication::instance() ? new ApplicationAccessible : nullptr;
}

}  // namespace

void installApplicationAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        // An interface made before the factory was there is dropped, so the next one asked for is ours.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(application))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
        QAccessible::installFactory(applicationFactory);
    });
}

}  // namespace qm
