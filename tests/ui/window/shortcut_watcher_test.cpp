/*
 * Sends key presses straight to a widget and counts how often the exit hook runs. On Linux, Ctrl+Q
 * ends the program from inside a modal dialog, while on Windows the same key in a dialog does
 * nothing.
 */
#include "core/i18n/translations.h"
#include "support/event_loop.h"
#include "ui/account/account_alerts.h"
#include "ui/window/shortcut_watcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

// sendEvent delivers before it returns, so the event can live on the stack and the count can be
// checked on the next line.
void press(QWidget* target, QKeyCombination keys) {
    QKeyEvent down(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
    QApplication::sendEvent(target, &down);
}

TEST(ShortcutWatcher, CtrlQEndsTheProgramAlsoWhileADialogBlocksTheWindow) {
    QWidget window;
    window.show();
    int exits = 0;
    new ShortcutWatcher(window, {{}, [&exits] { ++exits; }}, Platform::Linux);
    // Without a dialog the window's own shortcut hears the key, not a key press.
    press(&window, QKeyCombination(Qt::ControlModifier, Qt::Key_Q));
    EXPECT_EQ(exits, 0);

    auto* alert = new AccountAlert(t().general.deviceKicked(), &window);
    // The close() at the end then disposes of the alert, so the test never deletes it itself.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    ASSERT_TRUE(test::processEventsUntil([&] { return QApplication::activeModalWidget() == alert; }));
    // Q without Ctrl and Ctrl with another letter both leave the count at 0: key and modifier have
    // to match together.
    press(alert, QKeyCombination(Qt::NoModifier, Qt::Key_Q));
    press(alert, QKeyCombination(Qt::ControlModifier, Qt::Key_W));
    EXPECT_EQ(exits, 0);
    press(alert, QKeyCombination(Qt::ControlModifier, Qt::Key_Q));
    EXPECT_EQ(exits, 1);
    alert->close();
}

TEST(ShortcutWatcher, OtherSystemsHaveNoQuitKey) {
    QWidget window;
    int exits = 0;
    auto* watcher = new ShortcutWatcher(window, {{}, [&exits] { ++exits; }}, Platform::Windows);
    EXPECT_EQ(watcher->quit(), nullptr);
    // Declared after its parent window, so it is destroyed first and the window does not delete a
    // stack object.
    QDialog dialog(&window);
    dialog.open();
    ASSERT_TRUE(test::processEventsUntil([&] { return QApplication::activeModalWidget() == &dialog; }));
    press(&dialog, QKeyCombination(Qt::ControlModifier, Qt::Key_Q));
    EXPECT_EQ(exits, 0);
}

}  // namespace
}  // namespace qm
