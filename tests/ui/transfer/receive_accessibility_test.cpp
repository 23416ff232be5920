// The receive screens from the keyboard and through a screen reader: the offer starts on its first
// button and says who offers how many files, the sender's address badge flips with Space, the offered names show the focus,
// every control is named, the files on the options screen are check boxes whose state is heard, Space or their toggle action
// takes or skips one and Enter or their rename action renames it, and going back returns to the Options button.
#include "receive_fixture.h"
#include "support/accessibility_check.h"
#include "support/accessibility_events.h"
#include "ui/transfer/cancel_session_dialog.h"
#include "ui/transfer/file_name_input_dialog.h"
#include "ui/transfer/receive_file_list.h"
#include "ui/transfer/receive_options_page.h"
#include "ui/views/focus_order.h"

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
    test::AccessibilityEvents heard;
    auto sender = offer({{QStringLiteral("f1"), QStringLiteral("a.jpg"), "x"}, {QStringLiteral("f2"), QStringLiteral("b.txt"), "y"}});
    auto* page = shown<ReceivePage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == shownButton(page, "optionsButton"); }));
    EXPECT_EQ(test::badlyNamedControls(window_.get()), QStringList()) << "receive screen";
    // The offer, as it is announced when it arrives: who sends how many files.
    const auto* offered = page->findChild<QWidget*>(QStringLiteral("offer"));
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->accessibleName(), QStringLiteral("Sender wants to send you 2 files."));
    EXPECT_EQ(heard.names(QAccessible::Alert), QStringList{offered->accessibleName()});

    // The sender's address badge is a stop before the offer's buttons; Space shows the whole
    // address, which a screen reader then says.
    auto* address = page->findChild<QToolButton*>(QStringLiteral("addressBadge"));
    ASSERT_NE(address, nullptr);
    const QList<QWidget*> order = focusOrder(page);
    ASSERT_TRUE(order.contains(address));
    EXPECT_LT(order.indexOf(address), order.indexOf(shownButton(page, "optionsButton")));
    EXPECT_EQ(address->accessibleName(), QStringLiteral("#1"));
    address->setFocus(Qt::BacktabFocusReason);
    pressOn(address, Qt::Key_Space);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(address, &spaceUp);
    EXPECT_EQ(address->accessibleName(), QStringLiteral("127.0.0.1"));
    // The offered names, a stop of their own so that a long list scrolls by keys, show the focus.
    auto* names = page->findChild<QWidget*>(QStringLiteral("fileList"));
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(order.contains(names));
    EXPECT_TRUE(test::showsFocusRing(names));
    shownButton(page, "optionsButton")->setFocus(Qt::TabFocusReason);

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

    // Space skips the current file, and the screen reader is told it is unchecked; again, checked.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    heard.clear();
    pressOn(list, Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return !firstFile()->state().checked; }));
    pressOn(list, Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return firstFile()->state().checked; }));
    const auto changes = heard.of(QAccessible::StateChanged, list);
    ASSERT_EQ(changes.size(), 2u);
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].child, 0);
        EXPECT_TRUE(changes[i].changed.checked);
        EXPECT_EQ(changes[i].state.checked, i == 1);
        EXPECT_EQ(changes[i].name, i == 1 ? QStringLiteral("a.jpg, Unchanged - 1 B") : QStringLiteral("a.jpg, Skipped - 1 B"));
    }

    // Enter renames it.
    pressOn(list, Qt::Key_Return);
    auto* rename = options->findChild<FileNameInputDialog*>();
    ASSERT_NE(rename, nullptr);
    EXPECT_TRUE(rename->isVisible());
    rename->reject();
    processEventsUntil([] { return false; }, 30);

    // Both are actions a screen reader lists for the file, renaming only while the file is taken.
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString renaming = QStringLiteral("rename");
    const auto actions = [&] { return firstFile()->actionInterface(); };
    ASSERT_NE(actions(), nullptr);
    EXPECT_EQ(actions()->actionNames(), (QStringList{toggle, renaming}));
    EXPECT_EQ(actions()->localizedActionName(renaming), QStringLiteral("Rename"));
    EXPECT_EQ(actions()->keyBindingsForAction(renaming), (QStringList{QStringLiteral("F2"), QStringLiteral("Return")}));
    actions()->doAction(renaming);
    rename = options->findChild<FileNameInputDialog*>();
    ASSERT_NE(rename, nullptr);
    EXPECT_TRUE(rename->isVisible());
    rename->reject();
    processEventsUntil([] { return false; }, 30);
    actions()->doAction(toggle);
    ASSERT_TRUE(processEventsUntil([&] { return !firstFile()->state().checked; }));
    EXPECT_EQ(actions()->actionNames(), QStringList{toggle});
    actions()->doAction(renaming);  // a skipped file keeps its name
    processEventsUntil([] { return false; }, 30);
    EXPECT_EQ(options->findChild<FileNameInputDialog*>(), nullptr);
    actions()->doAction(toggle);
    ASSERT_TRUE(processEventsUntil([&] { return firstFile()->state().checked; }));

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
