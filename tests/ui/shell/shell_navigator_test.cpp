// The navigator's stack with pages that must finish work before they close.
#include "ui/shell/shell_navigator.h"

#include "support/event_loop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Holds its close back until the test lets it go.
class SlowPage : public QLabel, public LeaveGuard {
public:
    void leave(std::function<void()> done) override {
        ++asked;
        release = std::move(done);
    }
    int asked = 0;
    std::function<void()> release;
};

TEST(ShellNavigatorTest, AGuardedPageClosesOnlyWhenItSaysSo) {
    ShellNavigator navigator(new QLabel(QStringLiteral("root")));
    auto* slow = new SlowPage;
    QPointer<QWidget> below(new QLabel(QStringLiteral("below")));
    navigator.push(below, QStringLiteral("Below"));
    navigator.push(slow, QStringLiteral("Slow"), new QPushButton(QStringLiteral("Action")));
    QPointer<QWidget> top(new QLabel(QStringLiteral("top")));
    navigator.push(top, QStringLiteral("Top"));
    EXPECT_NE(navigator.currentWidget()->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(navigator.count(), 4);

    // Back to the root: the top page goes at once, the guarded one is asked and holds the rest.
    navigator.popToRoot();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(top.isNull());
    EXPECT_EQ(navigator.count(), 3);
    EXPECT_EQ(slow->asked, 1);
    navigator.pop();  // asking again while it works changes nothing
    EXPECT_EQ(slow->asked, 1);
    EXPECT_EQ(navigator.count(), 3);
    ASSERT_TRUE(slow->release);
    EXPECT_NE(navigator.currentWidget()->findChild<QPushButton*>(), nullptr);  // its bar holds the action

    slow->release();
    EXPECT_EQ(navigator.count(), 1);
    EXPECT_FALSE(navigator.canPop());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(below.isNull());
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The control that opened a page gets the focus back; when the page below made its controls anew
// meanwhile (the connections tab does when hidden), the one of the same name gets it.
TEST(ShellNavigatorTest, ClosingAPageGivesTheFocusBackToTheControlThatOpenedIt) {
    QWidget window;
    auto* root = new QWidget;
    auto* column = new QVBoxLayout(root);
    auto* opener = new QPushButton(QStringLiteral("Outbox"));
    opener->setObjectName(QStringLiteral("opener"));
    column->addWidget(new QPushButton(QStringLiteral("first")));
    column->addWidget(opener);
    auto* navigator = new ShellNavigator(root, &window);
    (new QVBoxLayout(&window))->addWidget(navigator);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(test::processEventsUntil([&window] { return window.isActiveWindow(); }));

    for (const bool rebuiltMeanwhile : {false, true}) {
        SCOPED_TRACE(rebuiltMeanwhile);
        opener->setFocus(Qt::TabFocusReason);
        // The page's controls in a scrolling frame: the first control takes the focus, not the frame.
        auto* page = new QWidget;
        auto* frame = new QScrollArea(page);
        auto* field = new QLineEdit;
        frame->setWidget(field);
        (new QVBoxLayout(page))->addWidget(frame);
        navigator->push(page, QStringLiteral("page"));
        EXPECT_EQ(QApplication::focusWidget(), field);  // the page takes the focus
        if (rebuiltMeanwhile) {
            delete opener;
            opener = new QPushButton(QStringLiteral("Outbox"));
            opener->setObjectName(QStringLiteral("opener"));
            column->addWidget(opener);
        }
        navigator->pop();
        EXPECT_EQ(window.focusWidget(), opener);
    }

    // A page pushed while another window has the keyboard (a transfer's screens arrive so) gives
    // it back to the control this window had, not to the other window's.
    QWidget other;
    auto* elsewhere = new QPushButton(QStringLiteral("elsewhere"), &other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test::processEventsUntil([&other] { return other.isActiveWindow(); }));
    elsewhere->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(window.focusWidget(), opener);
    navigator->push(new QLineEdit, QStringLiteral("arrived"));
    navigator->pop();
    EXPECT_EQ(window.focusWidget(), opener);
}

}  // namespace
}  // namespace qm
