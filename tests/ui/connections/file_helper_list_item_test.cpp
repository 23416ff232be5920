/*
 * Drives the file helper card on its own, checking which preview text it shows for a given sign-in
 * state and which inputs run its tap callback. Mouse and key events are built by hand and sent
 * synchronously, so each expectation can follow its event directly. Sign-in comes from a small
 * notifier the tests switch themselves, and a captured counter records the taps.
 */
#include "ui/connections/file_helper_list_item.h"

#include "core/account/user_state.h"
#include "core/i18n/translations.h"
#include "ui/views/theme_colors.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace qm {
namespace {

// The buttons argument is the state after the event, so a release reports no held button while the
// left one still counts as its cause. The point is local to the widget and may lie outside it.
void mouse(QWidget* widget, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class UserStateStub : public UserStateNotifier {
public:
    void setSignedIn(bool signedIn) {
        UserState state;
        state.logined = signedIn;
        setState(state);
    }
    void refreshState() override {}
};

TEST(FileHelperListItemTest, ThePreviewShowsOnlyToASignedInUser) {
    // Declared ahead of the cards that are given its address, so it outlives them.
    UserStateStub user;
    FileHelperListItem item({}, std::nullopt, QStringLiteral("[文件]"), &user);
    EXPECT_EQ(item.recentlyMsgDescription(), t().general.noMessages()) << "signed out";
    user.setSignedIn(true);
    EXPECT_EQ(item.recentlyMsgDescription(), QStringLiteral("[文件]"));
    FileHelperListItem empty({}, std::nullopt, QString(), &user);
    EXPECT_EQ(empty.recentlyMsgDescription(), t().general.noMessages());
    // Without a notifier the card counts as signed out, so the text "x" stays hidden.
    FileHelperListItem noAccount({}, std::nullopt, QStringLiteral("x"), nullptr);
    EXPECT_EQ(noAccount.recentlyMsgDescription(), t().general.noMessages());
}

TEST(FileHelperListItemTest, TapsRunTheActionAndADragAwayCancelsIt) {
    int taps = 0;
    FileHelperListItem item([&taps] { ++taps; }, QColor(Qt::yellow), QString(), nullptr);
    item.resize(300, 64);
    item.show();
    EXPECT_EQ(item.look().titleColor(&item), themeColors(&item).primary) << "highlighted";
    EXPECT_TRUE(item.look().raised()) << "a highlighted card shows its border and shadow without hovering";
    mouse(&item, QEvent::MouseButtonPress, QPoint(10, 10));
    mouse(&item, QEvent::MouseButtonRelease, QPoint(10, 10));
    EXPECT_EQ(taps, 1);
    mouse(&item, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_TRUE(item.look().pressed);
    // x = 500 is past the card's width of 300: the release clears the pressed look, but the count
    // stays at 1.
    mouse(&item, QEvent::MouseButtonRelease, QPoint(500, 10));
    EXPECT_FALSE(item.look().pressed);
    EXPECT_EQ(taps, 1) << "released away from the card";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&item, &enter);
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(item.accessibleName(), t().general.allDevices());
    // Screen readers see a button they can press, as the device rows beside it.
    QAccessibleInterface* const seen = QAccessible::queryAccessibleInterface(&item);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->role(), QAccessible::Button);
    ASSERT_NE(seen->actionInterface(), nullptr);
    // The accessibility press reaches the same callback as mouse and keyboard, taking the count
    // from 2 to 3.
    seen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 3);
}

}  // namespace
}  // namespace qm
