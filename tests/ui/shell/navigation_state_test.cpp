// The home tab and the desktop selection state.
#include "ui/shell/home_tab.h"
#include "ui/shell/pc_ui_state.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

// Checks the two navigation states without any widget: the conversions of a home tab, and the
// desktop state that records what the right pane shows and which tab is open. The setters of
// PCUIStateNotifier are tested by comparing the whole state after each call, so a field changed by
// accident fails as well. Devices built here take their fields from the alias: two calls with the
// same alias give equal devices, and different aliases give different ones. Watchers are checked
// by counting their calls.
Device device(const QString& alias) {
    Device d;
    d.did = QStringLiteral("did-") + alias;
    d.ip = QStringLiteral("192.168.1.20");
    d.fingerprint = QStringLiteral("fp-") + alias;
    d.alias = alias;
    return d;
}

TEST(HomeTab, IndexesLabelsAndTextForms) {
    EXPECT_EQ(homeTabAt(0), HomeTab::connections);
    EXPECT_EQ(homeTabAt(1), HomeTab::fileManager);
    EXPECT_EQ(homeTabAt(2), HomeTab::clipboard);
    EXPECT_EQ(homeTabAt(3), HomeTab::mine);
    // An index outside 0 to 3 falls back to the first tab instead of failing.
    EXPECT_EQ(homeTabAt(7), HomeTab::connections);
    // The text form names the enum value and is separate from the label shown to the user.
    EXPECT_EQ(homeTabText(HomeTab::fileManager), QStringLiteral("HomeTab.fileManager"));
    EXPECT_EQ(homeTabLabel(HomeTab::fileManager), QStringLiteral("File Manager"));
    EXPECT_EQ(homeTabLabel(HomeTab::mine), QStringLiteral("My"));

    HomeTabNotifier notifier;
    EXPECT_EQ(notifier.state(), HomeTab::connections);
    notifier.dispatch(SetHomeTabAction{HomeTab::clipboard});
    EXPECT_EQ(notifier.state(), HomeTab::clipboard);
}

TEST(PCUIState, AFreshStateHasTheFileHelperAndTheConnectionsTab) {
    const PCUIStateNotifier notifier;
    // The extra parentheses keep the commas inside the braces from being taken for macro
    // arguments.
    EXPECT_EQ(notifier.state(), (PCUIState{std::nullopt, nullptr, true, HomeTab::connections}));
    EXPECT_EQ(notifier.state().toString(),
              QStringLiteral("PCUIState(currentChatDevice: null, userPanInfo: null, isFileHelperSelected: true, "
                             "currentTab: HomeTab.connections)"));
}

TEST(PCUIState, EachSelectionClearsTheOthersAndKeepsTheTab) {
    const auto drive = std::make_shared<const UserPanInfo>(UserPanInfo{.customName = QStringLiteral("d")});
    PCUIStateNotifier n;
    // Moves the tab off its default, so a selection that reset it would be noticed.
    n.setCurrentTab(HomeTab::fileManager);

    n.setCurrentChatDevice(device(QStringLiteral("a")));
    // The file helper was selected in the fresh state; choosing a device has to clear that flag.
    EXPECT_EQ(n.state(), (PCUIState{device(QStringLiteral("a")), nullptr, false, HomeTab::fileManager}));

    n.setCurrentUserPan(drive);
    EXPECT_EQ(n.state(), (PCUIState{std::nullopt, drive, false, HomeTab::fileManager}));

    n.setCurrentTab(HomeTab::clipboard);
    EXPECT_EQ(n.state(), (PCUIState{std::nullopt, drive, false, HomeTab::clipboard}));

    n.selectFileHelper();
    EXPECT_EQ(n.state(), (PCUIState{std::nullopt, nullptr, true, HomeTab::clipboard}));

    n.setCurrentUserPan(drive);
    // Clearing the drive does not bring the file helper back: a state with nothing selected is
    // allowed.
    n.setCurrentUserPan(nullptr);
    EXPECT_EQ(n.state(), (PCUIState{std::nullopt, nullptr, false, HomeTab::clipboard}));
}

TEST(PCUIState, DevicesCompareByFieldsAndDrivesByIdentity) {
    const auto drive = std::make_shared<const UserPanInfo>(UserPanInfo{.customName = QStringLiteral("d")});
    // Same content as the first drive but another object, which is enough to make two states
    // differ.
    const auto twin = std::make_shared<const UserPanInfo>(UserPanInfo{.customName = QStringLiteral("d")});
    const PCUIState withDevice{device(QStringLiteral("a")), nullptr, false, HomeTab::connections};
    EXPECT_EQ(withDevice, (PCUIState{device(QStringLiteral("a")), nullptr, false, HomeTab::connections}));
    // Equal states must have equal hashes, or hashed containers would treat them as different
    // keys.
    EXPECT_EQ(qHash(withDevice), qHash(PCUIState{device(QStringLiteral("a")), nullptr, false, HomeTab::connections}));
    EXPECT_NE(withDevice, (PCUIState{device(QStringLiteral("b")), nullptr, false, HomeTab::connections}));
    EXPECT_EQ((PCUIState{std::nullopt, drive, false, HomeTab::connections}),
              (PCUIState{std::nullopt, drive, false, HomeTab::connections}));
    EXPECT_NE((PCUIState{std::nullopt, drive, false, HomeTab::connections}),
              (PCUIState{std::nullopt, twin, false, HomeTab::connections}));
}

TEST(PCUIState, WatchersHearEachRealChangeOnce) {
    PCUIStateNotifier n;
    QObject context;
    int heard = 0;
    n.watch(&context, [&](const PCUIState&) { ++heard; });
    n.selectFileHelper();  // already so
    n.setCurrentTab(HomeTab::connections);
    // Both calls set what the fresh state already holds. The zero also shows that starting to
    // watch does not report the current state.
    EXPECT_EQ(heard, 0);
    n.setCurrentTab(HomeTab::clipboard);
    n.setCurrentChatDevice(device(QStringLiteral("a")));
    // One for the tab and one for the device. Choosing the device changes two fields, as it also
    // clears the file helper, but is reported once.
    EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace qm
