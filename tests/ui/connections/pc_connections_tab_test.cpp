// The desktop connections tab: the list column and the pane that follows the desktop selection.
#include "ui/connections/pc_connections_tab.h"

#include "connections_fixture.h"
#include "support/contrast.h"
#include "support/locale_fit.h"
#include "support/window_fit.h"
#include "ui/connections/connections_home_pages.h"
#include "ui/connections/connections_tab.h"
#include "ui/shell/pc_home_page.h"
#include "ui/shell/placeholder_page.h"
#include "ui/views/device_list_item.h"
#include "ui/window/window_dimensions_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {

namespace {

using Kind = PCConnectionsTab::PaneKind;

class PCConnectionsTabTest : public test::ConnectionsFixture {
protected:
    // The condition never holds, so events are processed until the time limit runs out. This suits
    // checks that have no single state to wait for, such as a finished layout.
    void settle() { test::processEventsUntil([] { return false; }, 30); }
};

TEST_F(PCConnectionsTabTest, ListColumnBesideAPaneThatFollowsTheSelection) {
    ConnectionsServices s = services();
    // Every page factory below logs its call, so the list tells which pages were made, in what
    // order and how often. A pane that was needlessly rebuilt would show up as an extra entry.
    QStringList made;
    s.pages.localChatPage = [&made](const Device& device) {
        made << QStringLiteral("chat ") + device.alias;
        return new QLabel(device.alias);
    };
    s.pages.panManagerPage = [&made](const UserPanInfoRef& drive) {
        made << QStringLiteral("drive ") + drive->customName;
        return new QLabel(drive->customName);
    };
    s.pages.fileHelperPage = [&made](const Device& device, bool allDevices) {
        made << QStringLiteral("helper %1 %2").arg(device.alias, allDevices ? u"all" : u"one");
        return new QLabel(device.alias);
    };
    PCConnectionsTab tab(s);
    tab.resize(900, 600);
    tab.show();
    settle();
    EXPECT_EQ(tab.tab()->width(), PCConnectionsTab::kListWidth);
    EXPECT_GE(tab.pane()->width(), PCConnectionsTab::kPaneMinWidth);

    const QString self = container_->deviceFullInfo().value()->state().alias;
    EXPECT_EQ(tab.paneKind(), Kind::fileHelper);  // the file helper with this device at first
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(made.back(), QStringLiteral("helper %1 all").arg(self));
    // Forgets the page made at start, so the final comparison covers only the selections that
    // follow.
    made.clear();

    // The pane changes within the call: its kind is read straight afterwards, with no events
    // processed in between.
    pcUIState.setCurrentChatDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1")));
    EXPECT_EQ(tab.paneKind(), Kind::localChat);
    const auto drive = std::make_shared<const UserPanInfo>(UserPanInfo{.customName = QStringLiteral("Nas")});
    pcUIState.setCurrentUserPan(drive);
    EXPECT_EQ(tab.paneKind(), Kind::drive);
    pcUIState.setCurrentTab(HomeTab::clipboard);  // a tab change keeps the pane as it is
    pcUIState.selectFileHelper();
    EXPECT_EQ(tab.paneKind(), Kind::fileHelper);
    pcUIState.setCurrentUserPan(drive);
    // Clearing a chosen drive leaves the pane with nothing chosen; it does not fall back to the
    // file helper, which is a selection of its own.
    pcUIState.setCurrentUserPan(nullptr);  // the drive went away at sign-out: nothing chosen
    EXPECT_EQ(tab.paneKind(), Kind::nothing);
    // The text may sit in a named label inside the pane, or the pane may itself be the label;
    // either form is accepted.
    const auto* empty = tab.pane()->findChild<QLabel*>(QStringLiteral("paneEmpty"));
    const auto* shown = empty ? empty : qobject_cast<QLabel*>(tab.pane());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("No messages"));
    // Four pages for six calls on the selection: the tab change and the cleared drive make none.
    // The drive appears twice because its page is made anew when it is chosen again after the file
    // helper.
    EXPECT_EQ(made, (QStringList{QStringLiteral("chat Laptop"),
                                 QStringLiteral("drive Nas"), QStringLiteral("helper %1 all").arg(self),
                                 QStringLiteral("drive Nas")}));
}

TEST_F(PCConnectionsTabTest, AnOwnDeviceOpensItsCloudConversation) {
    // Both fakes are declared before the tab, which is given their addresses, so they are
    // destroyed after it.
    test::FakeUser user;
    test::FakeCloudDevices cloud;
    const Device own = peer(QStringLiteral("My Laptop"), QStringLiteral("own-1"));
    cloud.add(own);
    ConnectionsServices s = services();
    s.user = &user;
    s.cloudDevices = &cloud;
    QStringList made;
    s.pages.fileHelperPage = [&made](const Device& device, bool allDevices) {
        made << QStringLiteral("helper %1 %2").arg(device.alias, allDevices ? u"all" : u"one");
        return new QLabel(device.alias);
    };
    PCConnectionsTab tab(s);
    tab.show();

    pcUIState.setCurrentChatDevice(own);
    EXPECT_EQ(tab.paneKind(), Kind::localChat);  // signed out, it is a LAN peer
    // Signing in is enough to turn the pane from a LAN chat into the own device's conversation;
    // the device is not selected again. The helper page is then asked for with allDevices false,
    // hence "one" in the log.
    user.signIn(QStringLiteral("Ada"), 7);
    EXPECT_EQ(tab.paneKind(), Kind::ownDevice);
    EXPECT_EQ(made.back(), QStringLiteral("helper My Laptop one"));
}

TEST_F(PCConnectionsTabTest, PagesThisBuildLacksAreShownAsPlaceholders) {
    // No page factory is set in these services, so both the file helper shown at first and the
    // chat chosen next have to fall back to a placeholder.
    PCConnectionsTab tab(services());
    tab.show();
    EXPECT_NE(qobject_cast<PlaceholderPage*>(tab.pane()), nullptr);
    pcUIState.setCurrentChatDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1")));
    EXPECT_NE(qobject_cast<PlaceholderPage*>(tab.pane()), nullptr);
}

// A conversation page with controls to check: a text field and a button at its foot.
QWidget* conversationWithControls(const Device& device) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // The stretch of 1 gives the label all spare height and pushes the field and button to the
    // foot, where a page too tall for the window would lose them first.
    column->addWidget(new QLabel(device.alias), 1);
    column->addWidget(new QLineEdit);
    column->addWidget(new QPushButton(QStringLiteral("Send")));
    return page;
}

TEST_F(PCConnectionsTabTest, CrossingTheExtraWideWidthSwitchesLayoutsAndKeepsTheChosenDevice) {
    ConnectionsServices s = services();
    s.pages.localChatPage = conversationWithControls;
    HomeTabNotifier homeTab;
    DesktopShellServices shell;
    // The lambda holds its own copy of the services, so the pages can be made at any later time.
    shell.pages = std::make_shared<ConnectionsHomePages>([s] { return s; });
    PCHomePage home(homeTab, pcUIState, std::move(shell));
    home.setMinimumSize(kMinimumWindowSize);
    home.resize(1000, 600);
    home.show();
    auto* tab = home.findChild<PCConnectionsTab*>();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1"))).ok());
    // The list picks up a registered device only as events are processed, so the wait comes before
    // front(), which needs an entry.
    ASSERT_TRUE(test::processEventsUntil([&] { return tab->tab()->lanItems().size() == 1; }, 30000));
    tab->tab()->lanItems().front()->activate();
    test::processEventsUntil([&] { return tab->paneKind() == Kind::localChat && tab->pane()->isVisible(); });
    ASSERT_EQ(tab->paneKind(), Kind::localChat);
    // Kept to compare identity: a page made again would lose what the user had typed or scrolled
    // to, even if it looked the same.
    QWidget* const chat = tab->pane();

    // Side by side from an extra-wide window on; below it the chosen conversation alone, with the
    // way back to the list.
    struct Step {
        int windowWidth;
        bool sideBySide;
    };
    // 800 is the narrowest width with both columns and 799 the widest with one. The steps go down
    // to the minimum and then up again, so the switch is checked in both directions.
    for (const Step step : {Step{800, true}, Step{799, false}, Step{700, false}, Step{699, false},
                            Step{kMinimumWindowSize.width(), false}, Step{800, true}, Step{1200, true}}) {
        SCOPED_TRACE(step.windowWidth);
        home.resize(step.windowWidth, kMinimumWindowSize.height());
        // The outcome of the wait is not checked here; if it runs out, the expectations below tell
        // which part did not follow.
        test::processEventsUntil([&] {
            return tab->sideBySide() == step.sideBySide && tab->tab()->isVisible() == step.sideBySide && chat->isVisible();
        });
        EXPECT_EQ(tab->sideBySide(), step.sideBySide);
        EXPECT_EQ(tab->pane(), chat);  // the same page, not made again
        // An assertion, not an expectation, because the next line dereferences the optional.
        ASSERT_TRUE(pcUIState.state().currentChatDevice.has_value());
        EXPECT_EQ(pcUIState.state().currentChatDevice->alias, QStringLiteral("Laptop"));
        EXPECT_TRUE(chat->isVisible());
        EXPECT_EQ(tab->tab()->isVisible(), step.sideBySide);
        EXPECT_EQ(tab->backToList()->isVisible(), !step.sideBySide);
        test::expectControlsInside(home);
    }

    // In the smallest window the way back shows the list, the device still highlighted; widening
    // shows both again.
    home.resize(kMinimumWindowSize);
    settle();
    tab->backToList()->click();
    test::processEventsUntil([&] { return tab->tab()->isVisible() && !chat->isVisible(); });
    EXPECT_TRUE(tab->tab()->isVisible());
    EXPECT_FALSE(chat->isVisible());
    ASSERT_EQ(tab->tab()->lanItems().size(), 1);
    // The shadow marks the highlighted row, so going back to the list hides the conversation
    // without clearing the selection. That is why widening can show the same page again.
    EXPECT_TRUE(tab->tab()->lanItems().front()->hasShadow());
    test::expectControlsInside(home);
    home.resize(1000, 600);
    test::processEventsUntil([&] { return tab->tab()->isVisible() && chat->isVisible(); });
    EXPECT_TRUE(tab->tab()->isVisible());
    EXPECT_TRUE(chat->isVisible());
    EXPECT_EQ(tab->pane(), chat);
}

// In a narrow window the way back to the list reads in either theme, also after a change of theme
// while it is shown.
TEST_F(PCConnectionsTabTest, TheWayBackToTheListStandsOutInEveryTheme) {
    ConnectionsServices s = services();
    s.pages.localChatPage = [](const Device& device) { return new QLabel(device.alias); };
    // Numbers the devices so that each screen is given a different one: the selection lives in the
    // fixture's state and outlasts the tab, so "Laptop 1" is still chosen when the second screen
    // is made.
    int made = 0;
    test::inEveryTheme(
        [&] {
            auto tab = std::make_unique<PCConnectionsTab>(s);
            // The minimum size puts the tab in its one-column layout, and the device chosen next
            // brings up its conversation, the only arrangement in which the way back is shown.
            tab->resize(kMinimumWindowSize);
            ++made;
            pcUIState.setCurrentChatDevice(peer(QStringLiteral("Laptop %1").arg(made), QStringLiteral("d%1").arg(made)));
            return std::unique_ptr<QWidget>(std::move(tab));
        },
        [this](QWidget& screen, const QString& theme) {
            // The cast holds because the factory above makes nothing but this type.
            auto& tab = static_cast<PCConnectionsTab&>(screen);
            settle();
            ASSERT_TRUE(tab.backToList()->isVisible()) << theme.toStdString();
            EXPECT_EQ(test::faintControls(tab), QStringList()) << theme.toStdString();
        });
}

// No text of the connections tab is cut off in any language: the list with devices online and
// not, their newest messages, the pane beside it, and the whole shell around them, at the
// default window and the smallest.
TEST_F(PCConnectionsTabTest, EveryLocalesTextsFitTheirRoom) {
    test::FakeTimelines timelines;
    Device phone = peer(QStringLiteral("Pixel 8"), QStringLiteral("d1"));
    phone.deviceType = DeviceType::mobile;
    phone.deviceModel = QStringLiteral("Android");
    const Device old = peer(QStringLiteral("Old desktop with a very long device name indeed"), QStringLiteral("d2"));
    ASSERT_TRUE(nearby()->registerDevice(phone).ok());
    ASSERT_TRUE(nearby()->registerDevice(old).ok());
    // The state is copied, changed and set as a whole. Taking out the fingerprint leaves the
    // second device in the list but offline, so rows of both kinds are measured.
    NearbyDevicesState state = nearby()->state();
    state.onlineFPs.remove(old.fingerprint);
    nearby()->setState(state);
    // Timelines are matched to the devices by id. One message is from now and the other two days
    // old, so the rows have times of different age to fit.
    timelines.set(QStringLiteral("d1"), QDateTime::currentDateTime(), QStringLiteral("hello from the phone"));
    timelines.set(QStringLiteral("d2"), QDateTime::currentDateTime().addDays(-2), QStringLiteral("[Received] image"));
    ConnectionsServices s = services();
    s.timelines = &timelines;
    // Captured by reference in the shell case, so it has to outlive each page made there.
    HomeTabNotifier homeTab;
    test::expectTextsFitInEveryLocale(
        {test::windowCase("connections tab", [&] { return std::make_unique<PCConnectionsTab>(s); }),
         test::windowCase("shell",
                          [&] {
                              DesktopShellServices shell;
                              shell.pages = std::make_shared<ConnectionsHomePages>([s] { return s; });
                              return std::make_unique<PCHomePage>(homeTab, pcUIState, std::move(shell));
                          }),
         {"device chosen", [&](QSize window, const test::FitCheck& check) {
              // This case builds its own tab, because the device has to be chosen after the resize
              // and before the check.
              PCConnectionsTab tab(s);
              tab.resize(window);
              pcUIState.setCurrentChatDevice(phone);
              check(tab);
              // The selection is shared with the other cases and outlives this tab, so it is put
              // back to the file helper for whichever check runs next.
              pcUIState.selectFileHelper();
          }}},
        {kDefaultWindowSize, kMinimumWindowSize});
}

}  // namespace
}  // namespace qm
