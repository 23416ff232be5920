/*
 * Binds Escape to going back and, on Linux, Ctrl+Q to ending the process. Ctrl+Q has two routes: a
 * shortcut for ordinary use, and an event filter on the application for the time a modal dialog
 * blocks the window.
 */
#include "ui/window/shortcut_watcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace qm {

ShortcutWatcher::ShortcutWatcher(QWidget& window, Hooks hooks, Platform platform)
    : QObject(&window), hooks_(std::move(hooks)) {
    // Dialogs are windows of their own and keep their own Escape.
    back_ = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    back_->setContext(Qt::WindowShortcut);
    connect(back_, &QShortcut::activated, this, [this] {
        if (hooks_.popTopPage) hooks_.popTopPage();
    });
    if (platform == Platform::Linux) {
        quit_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
        quit_->setContext(Qt::ApplicationShortcut);
        // Called without a test, so this hook must be set; `popTopPage` may be empty.
        connect(quit_, &QShortcut::activated, this, [this] { hooks_.exitProcess(); });
        qApp->installEventFilter(this);
    }
}

bool ShortcutWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !QApplication::activeModalWidget()) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The match is exact: Ctrl+Shift+Q and the repeats of a held key pass through.
    if (key->keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_Q) || key->isAutoRepeat())
        return QObject::eventFilter(watched, event);
    hooks_.exitProcess();
    // Consumes the press, so the dialog does not receive it.
    return true;
}

}  // namespace qm
