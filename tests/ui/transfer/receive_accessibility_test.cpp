// The receive screens from the keyboard and through a screen reader: the offer starts on its first
// button and says who offers how many files, every control is named, the files on the options screen are check boxes whose state is
// heard, Space takes or skips one and Enter renames it, and going back returns to the Options button.
#include "receive_fixture.h"
#include "support/accessibility_check.h"
#include "ui/transfer/cancel_session_dialog.h"
#include "ui/transfer/file_name_input_dialog.h"
#include "ui/transfer/receive_file_list.h"
#include "ui/transfer/receive_options_page.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace qm {
namespace {

using test::processEventsUntil;

QPushButton* shownButton(const QWidget* page, const char* name) {
    for (QPushButton* found : page->findChildren<QPushButton*>(QString::fromLatin1(name)))
        if (found->isVisibleTo(page)) return found;
    return nullptr;
}

void pressOn(QWidget* target, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
}

class ReceiveAccessibilityTest : public test::ReceiveScreensTest {
protected:
    void activate() {
        window_->activateWindow();
        ASSERT_TRUE(processEventsUntil([this] { return window_->isActiveWindow(); }));
    }
};

TEST_F(ReceiveAccessibilityTest, TheOfferAndItsOptionsWorkFromTheKeyboardWithNamedControls) {
    activate();
    auto sender = offer({{QStringLiteral("f1"), QStringLiteral("a.jpg"), "x"}, {QStringLiteral("f2"), QStringLiteral("b.txt"), "y"}});
    auto* page = shown<ReceivePage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == shownButton(page, "optionsButton"); }));
    EXPECT_EQ(test::badlyNamedControls(window_.get()), QStringList()) << "receive screen";
    // The offer, as it is announced when it arrives: who sends how many files.
    const auto* offered = page->findChild<QWidget*>(QStringLiteral("offer"));
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->accessibleName(), QStringLiteral("Sender wants to send you 2 files."));

    pressOn(QApplication::focusWidget(), Qt::Key_Space);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(shownButton(page, "optionsButton"), &release);
    auto* options = shown<ReceiveOptionsPage>();
    ASSERT_NE(options, nullptr);
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(test::badlyNamedControls(window_.get()), QStringList()) << "options screen";
    EXPECT_EQ(options->findChild<QToolButton*>(QStringLiteral("destinationButton"))->accessibleName(),
              QStringLiteral("Change save directory"));

    auto* list = options->findChild<ReceiveFileList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Files"));
    QAccessibleInterface* files = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(files, nullptr);
    ASSERT_GE(files->childCount(), 2);
    const auto firstFile = [&] { return files->child(0); };
    EXPECT_TRUE(firstFile()->state().checkable);
    EXPECT_TRUE(firstFile()->state().checked);

    // Space skips the current file, and the screen reader hears it unchecked.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    pressOn(list, Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return !firstFile()->state().checked; }));
    pressOn(list, Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return firstFile()->state().checked; }));

    // Enter renames it.
    pressOn(list, Qt::Key_Return);
    auto* rename = options->findChild<FileNameInputDialog*>();
    ASSERT_NE(rename, nullptr);
    EXPECT_TRUE(rename->isVisible());
    rename->reject();
    processEventsUntil([] { return false; }, 30);

    // Back on the offer, the keyboard is where it was (the window's focus, once it is active again).
    navigator_->pop();
    ASSERT_EQ(shown<ReceivePage>(), page);
    EXPECT_EQ(window_->focusWidget(), shownButton(page, "optionsButton"));
    shownButton(page, "declineButton")->click();
    finish(*sender);
}

TEST(CancelTransferSheet, IsNamedByItsTitleAndDescribedByItsQuestion) {
    CancelSessionDialog sheet;
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&sheet);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Cancel Transfer"));
    EXPECT_EQ(dialog->text(QAccessible::Description), QStringLiteral("Cancel this transfer?"));
    sheet.show();
    EXPECT_EQ(test::badlyNamedControls(&sheet), QStringList());
}

}  // namespace
}  // namespace qm
