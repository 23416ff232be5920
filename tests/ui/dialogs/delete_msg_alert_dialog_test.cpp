// The delete confirmation: what it shows and what it gives back for each way it is closed.
#include "ui/dialogs/delete_msg_alert_dialog.h"

#include "core/i18n/translations.h"
#include "support/event_loop.h"
#include "support/window_corners.h"
#include "ui/views/theme_colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Builds the confirmation directly in most tests, presses its buttons or closes it, and reads
// deleteResult() straight afterwards. The tests of showDeleteMsgAlertDialog work the other way
// round: that call returns only after the dialog has ended, so the answer is queued on a timer
// first and runs inside the call. The last test paints the dialog over a known colour and compares
// single pixels.
TEST(DeleteMsgAlertDialogTest, GivesTheBoxStateOnConfirmAndNothingOtherwise) {
    enum class Close { confirm, cancel, dismiss };
    // tick is read only when offer is true, so the last row's tick has no effect: without a
    // checkbox a confirmation still gives a result, with deleteFiles false. The cancel and dismiss
    // rows tick the box first, which shows that a tick alone never produces a result.
    const struct Case {
        bool offer;
        bool tick;
        Close close;
        std::optional<bool> deleteLocalFile;  // none: no result
    } cases[] = {
        {true, false, Close::confirm, false},
        {true, true, Close::confirm, true},
        {true, true, Close::cancel, std::nullopt},
        {true, true, Close::dismiss, std::nullopt},
        {false, false, Close::confirm, false},
    };
    for (const Case& c : cases) {
        DeleteMsgAlertDialog dialog(QStringLiteral("Delete it?"), c.offer);
        dialog.show();
        EXPECT_EQ(dialog.questionLabel()->text(), QStringLiteral("Delete it?"));
        // An assertion that ends the test, because the lines below dereference the box whenever
        // c.offer is true.
        ASSERT_EQ(dialog.deleteLocalFileBox() != nullptr, c.offer);
        if (c.offer) {
            // Has to come before setChecked: it pins the starting state, so that local files are
            // deleted only after a deliberate tick.
            EXPECT_FALSE(dialog.deleteLocalFileBox()->isChecked());
            EXPECT_EQ(dialog.deleteLocalFileBox()->text(), QStringLiteral("Delete local file"));
            dialog.deleteLocalFileBox()->setChecked(c.tick);
        }
        switch (c.close) {
            case Close::confirm: dialog.confirmButton()->click(); break;
            case Close::cancel: dialog.cancelButton()->click(); break;
            case Close::dismiss: dialog.close(); break;  // what a click outside the popup does
        }
        // click() and close() act synchronously, so the dialog must already be hidden here without
        // any events being processed.
        EXPECT_FALSE(dialog.isVisible());
        const std::optional<DeleteResult>& result = dialog.deleteResult();
        // Once both sides agree on having a value, *c.deleteLocalFile below is defined; a mismatch
        // ends the test here.
        ASSERT_EQ(result.has_value(), c.deleteLocalFile.has_value());
        if (result) {
            EXPECT_TRUE(result->confirmed);
            EXPECT_EQ(result->deleteFiles, *c.deleteLocalFile);
        }
    }
}

TEST(DeleteMsgAlertDialogTest, ShowsItsTitleAndButtonsWithAccessibleNames) {
    DeleteMsgAlertDialog dialog(QStringLiteral("q"), true);
    QStringList texts;
    // findChildren searches the whole widget tree, so the title is found at whatever depth the
    // layout puts it.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Confirm deletion?")));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.confirmButton()->text(), QStringLiteral("Confirm Delete"));
    // The casts give the braced list one element type; two button pointers and a checkbox pointer
    // would not deduce to one.
    for (const QWidget* control : {static_cast<QWidget*>(dialog.cancelButton()),
                                   static_cast<QWidget*>(dialog.confirmButton()),
                                   static_cast<QWidget*>(dialog.deleteLocalFileBox())}) {
        EXPECT_FALSE(control->accessibleName().isEmpty());
        // A bit test, so StrongFocus passes as well as plain TabFocus; ClickFocus or NoFocus
        // fails.
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus);
    }
}

TEST(DeleteMsgAlertDialogTest, TheShowFunctionWaitsForTheAnswer) {
    QWidget host;
    host.resize(400, 500);
    host.show();
    const auto answer = [](bool tick, bool confirm) {
        // tick and confirm are captured by value because the timer fires after answer() has
        // returned. The zero delay still needs an event loop, and the first one to run is inside
        // the show function.
        QTimer::singleShot(0, [tick, confirm] {
            // Finds the dialog only if it was opened as a popup, since the show function hands out
            // no pointer while it waits.
            auto* dialog = qobject_cast<DeleteMsgAlertDialog*>(QApplication::activePopupWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->deleteLocalFileBox()->setChecked(tick);
            (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        });
    };
    answer(true, true);
    const std::optional<DeleteResult> ticked = showDeleteMsgAlertDialog(&host, QStringLiteral("q"), true);
    ASSERT_TRUE(ticked.has_value());
    EXPECT_TRUE(ticked->deleteFiles);
    // The box is ticked here too, yet cancelling must give no result at all rather than one with
    // deleteFiles set.
    answer(true, false);
    EXPECT_FALSE(showDeleteMsgAlertDialog(&host, QStringLiteral("q"), true).has_value());
}

// The confirmation opens on the safe choice: Enter pressed at once keeps the records.
TEST(DeleteMsgAlertDialogTest, EnterPressedAtOnceDeletesNothing) {
    QWidget host;
    host.resize(400, 500);
    host.show();
    QString focusedText;
    // Capturing focusedText by reference works because the timer runs during the show call below,
    // while the variable is still alive.
    QTimer::singleShot(0, [&focusedText] {
        auto* dialog = qobject_cast<DeleteMsgAlertDialog*>(QApplication::activePopupWidget());
        ASSERT_NE(dialog, nullptr);
        // Asks the dialog for its own focus child, so the check doesn't depend on the desktop
        // making the window active.
        auto* focused = qobject_cast<QPushButton*>(dialog->focusWidget());
        ASSERT_NE(focused, nullptr);
        focusedText = focused->text();
        // A full keystroke is sent, press and release, so a button that reacts to either half
        // would be triggered.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent enter(type, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(focused, &enter);
        }
        // Whatever Enter did, the dialog ends.
        if (dialog->isVisible()) dialog->reject();
    });
    EXPECT_FALSE(showDeleteMsgAlertDialog(&host, t().general.confirmClearSessionRecords(), true).has_value());
    // Naming the focused button matters: the missing result alone would also come from the
    // reject() above if Enter had done nothing.
    EXPECT_EQ(focusedText, t().general.cancelDelete());
}

// The popup's rounded corners show the window under it, not black squares.
TEST(DeleteMsgAlertDialogTest, RoundedCornersShowTheWindowUnderIt) {
    DeleteMsgAlertDialog dialog(QStringLiteral("Clear the records?"), false);
    dialog.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog.isVisible(); }));
    // Must differ from black and from the dialog's background, otherwise a corner match would
    // prove nothing.
    const QColor behind(0x12, 0x84, 0x3A);
    // The last pixel column is width - 1: a dialog 300 wide has columns 0 to 299.
    const int right = dialog.width() - 1;
    const int bottom = dialog.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        EXPECT_EQ(test::shownWithoutCompositing(dialog, corner, behind), behind) << corner.x() << ',' << corner.y();
    }
    // The counterpart to the corners: a dialog that painted nothing would pass the loop above but
    // fail here.
    EXPECT_EQ(test::shownWithoutCompositing(dialog, dialog.rect().center(), behind), themeColors(&dialog).background);
}

}  // namespace
}  // namespace qm
