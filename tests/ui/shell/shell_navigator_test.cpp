// The navigator's stack with pages that must finish work before they close.
#include "ui/shell/shell_navigator.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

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
