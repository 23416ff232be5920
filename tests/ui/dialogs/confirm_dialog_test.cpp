// A question with its own answer labels, as the clipboard pairing asks it: only the yes button
// answers yes.
#include "ui/dialogs/confirm_dialog.h"

#include "support/event_loop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Asks the same question four times on one window and ends it differently each time: yes button,
// no button, Escape and closing the window. The question returns a future at once, and the test
// finds the open dialog among the window's children. The answer arrives through the event loop, so
// each round waits for it and for the dialog to disappear. Without the second wait the next round
// could find the old dialog.
TEST(ConfirmDialogTest, AnAnsweredQuestionGivesYesOnlyForItsYesButton) {
    enum class Close { yes, no, escape, window };
    const struct {
        Close close;
        bool answer;
    } cases[] = {{Close::yes, true}, {Close::no, false}, {Close::escape, false}, {Close::window, false}};
    QWidget window;
    window.show();
    for (const auto& c : cases) {
        const Future<bool> asked = ConfirmDialog::answer(&window, QStringLiteral("<b>Phone</b> 请求剪贴板自动同步"),
                                                         QStringLiteral("允许后，这两个剪贴板将会自动同步"),
                                                         {QStringLiteral("Not allowed"), QStringLiteral("Allowed")});
        auto* dialog = window.findChild<ConfirmDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->textFormat(), Qt::PlainText);  // the alias is shown as it is
        EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Not allowed"));
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Allowed"));
        // Focus starts on the refusing button, so a stray key press does not allow anything.
        // Without an active window no widget has focus, and the check is passed over.
        EXPECT_TRUE(dialog->cancelButton()->hasFocus() || !QApplication::activeWindow());
        // The optional tells "no answer yet" apart from a plain no.
        std::optional<bool> answer;
        QObject receiver;
        asked.then(&receiver, [&](bool allowed) { answer = allowed; });
        switch (c.close) {
            case Close::yes: dialog->confirmButton()->click(); break;
            case Close::no: dialog->cancelButton()->click(); break;
            case Close::escape: {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // The key goes straight to the dialog, so this works even when the window is not
                // active.
                QApplication::sendEvent(dialog, &escape);
                break;
            }
            case Close::window: dialog->close(); break;
        }
        ASSERT_TRUE(test::processEventsUntil([&] { return answer.has_value() && !window.findChild<ConfirmDialog*>(); }));
        EXPECT_EQ(*answer, c.answer);
    }
}

}  // namespace
}  // namespace qm
