#pragma once

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace qm::test {

// Whether a spoken name looks like a program identifier ("pendingFiles", "lan_online",
// "DeviceConnectionState.lanOnline") rather than words.
inline bool identifierLike(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_.]*$)"));
    static const QRegularExpression joined(QStringLiteral(R"([a-z][A-Z]|[_.])"));
    return identifier.match(name).hasMatch() && joined.match(name).hasMatch();
}

// Whether the text holds Chinese, Japanese or Korean characters (not the language of an English window).
inline bool holdsCjk(const QString& text) {
    static const QRegularExpression cjk(QStringLiteral(R"([\x{3040}-\x{30FF}\x{3400}-\x{9FFF}\x{AC00}-\x{D7AF}])"));
    return cjk.match(text).hasMatch();
}

namespace detail {

inline QString describe(QAccessibleInterface* node) {
    const QObject* object = node->object();
    return QStringLiteral("%1 '%2' (role %3, %4)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
             object ? object->objectName() : QString())
        .arg(node->role())
        .arg(node->text(QAccessible::Name));
}

inline void walk(QAccessibleInterface* node, bool englishWindow, QStringList& faults, int depth) {
    if (!node || !node->isValid() || depth > 64) return;
    const QAccessible::State state = node->state();
    if (state.invisible || state.offscreen) return;
    if (state.focusable && !state.disabled) {
        const QString name = node->text(QAccessible::Name).trimmed();
        if (name.isEmpty()) faults << QStringLiteral("no name: ") + describe(node);
        else if (identifierLike(name)) faults << QStringLiteral("identifier as name: ") + describe(node);
        else if (englishWindow && holdsCjk(name)) faults << QStringLiteral("name not in the window's language: ") + describe(node);
    }
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), englishWindow, faults, depth + 1);
}

}  // namespace detail

// Every control under `root` that a keyboard can reach and a screen reader cannot name properly:
// no name, a program identifier, or (in an English window) Chinese, Japanese or Korean words.
inline QStringList badlyNamedControls(QWidget* root, bool englishWindow = true) {
    QStringList faults;
    detail::walk(QAccessible::queryAccessibleInterface(root), englishWindow, faults, 0);
    return faults;
}

// Every widget under `root` (or `root` itself) where Tab stops and a screen reader finds no name:
// the keyboard's own walk, along the focus chain, which also reaches controls that the
// accessibility tree holds under an item view's rows.
inline QStringList unnamedKeyboardStops(QWidget* root) {
    QStringList faults;
    QWidget* widget = root;
    for (int step = 0; step < 100000; ++step) {
        const bool inside = widget == root || root->isAncestorOf(widget);
        if (inside && widget->isVisible() && widget->isEnabled() && !widget->focusProxy() &&
            (widget->focusPolicy() & Qt::TabFocus)) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
            if (!node || node->text(QAccessible::Name).trimmed().isEmpty()) {
                faults << QStringLiteral("no name: %1 '%2'").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                                 widget->objectName());
            }
        }
        widget = widget->nextInFocusChain();
        if (widget == root) break;
    }
    return faults;
}

// A node of the accessibility tree as a screen reader finds it: its role, name and the names of
// its showing children.
struct SeenNode {
    QAccessible::Role role;
    QString name;
    QStringList children;
};

// Every node a screen reader finds showing when it walks down from the application, as the
// accessibility bus does: neither invisible nor off screen, under parents that show.
inline std::vector<SeenNode> showingNodes() {
    std::vector<SeenNode> seen;
    const auto shows = [](QAccessibleInterface* node) {
        return node && node->isValid() && !node->state().invisible && !node->state().offscreen;
    };
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (depth > 64) return;
        SeenNode here{node->role(), node->text(QAccessible::Name), {}};
        std::vector<QAccessibleInterface*> below;
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (!shows(child)) continue;
            here.children << child->text(QAccessible::Name);
            below.push_back(child);
        }
        seen.push_back(here);
        for (QAccessibleInterface* child : below) walk(child, depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(QCoreApplication::instance()), 0);
    return seen;
}

// The showing nodes of that role.
inline std::vector<SeenNode> showingNodes(QAccessible::Role role) {
    std::vector<SeenNode> found;
    for (SeenNode& node : showingNodes())
        if (node.role == role) found.push_back(std::move(node));
    return found;
}

// Whether `widget` shows that it has the keyboard focus: a picture of its window changes at the
// middle of its leading edge when it takes the focus. Its window must be the active one.
inline bool showsFocusRing(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint edge = widget->mapTo(window, QPoint(1, widget->height() / 2));
    widget->clearFocus();
    const QColor idle = window->grab().toImage().pixelColor(edge);
    widget->setFocus(Qt::TabFocusReason);
    return widget->hasFocus() && window->grab().toImage().pixelColor(edge) != idle;
}

}  // namespace qm::test
