// The account overview: what it shows signed in and out, where a tap leads, and the one account
// refresh after its first frame.
#include "ui/settings/mine_tab.h"

#include "support/qt_print.h"
#include "support/accessibility_check.h"
#include "support/event_loop.h"
#include "ui/connections/connections_fixture.h"
#include "ui/settings/entry_row.h"
#include "ui/views/card.h"

#include <QLabel>

namespace qm {
namespace {

// Runs a MineTab over a fake user, with hooks that note what would have opened instead of opening
// it. The hooks write into the fixture's own members, so those must outlive the tab, which each
// test holds as a local.
class MineTabTest : public ::testing::Test {
protected:
    MineServices services() {
        MineServices s;
        s.user = &user;
        s.userHeadImage = [this](QWidget* parent) {
            ++pictures;
            // The text is fixed when the label is made. After a sign-in the right picture appears
            // only if the tab calls this again, which is what the counter shows.
            return new QLabel(user.isLogined() ? QStringLiteral("signed-in picture") : QStringLiteral("signed-out picture"), parent);
        };
        s.openUserInfo = [this] { opened << QStringLiteral("userInfo"); };
        s.openLogin = [this] { opened << QStringLiteral("login"); };
        s.openDeviceInfo = [this] { opened << QStringLiteral("deviceInfo"); };
        return s;
    }

    // The cast is not checked at run time, so accountButton() must really be a Card.
    static void tap(const MineTab& tab) { static_cast<Card*>(tab.accountButton())->activate(); }

    test::FakeUser user;
    QStringList opened;
    int pictures = 0;
};

TEST_F(MineTabTest, SignedOutInvitesToSignIn) {
    MineTab tab(services());
    tab.show();
    EXPECT_FALSE(tab.userIdChip()->isVisibleTo(&tab));
    EXPECT_EQ(tab.nameLabel()->text(), QStringLiteral("Not logged in"));
    bool signedOutPicture = false;
    for (const QLabel* label : tab.findChildren<QLabel*>()) signedOutPicture |= label->text() == QStringLiteral("signed-out picture");
    EXPECT_TRUE(signedOutPicture);
    tap(tab);
    tab.deviceInfoRow()->click();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("login"), QStringLiteral("deviceInfo")}));
}

TEST_F(MineTabTest, FollowsTheAccountAndOpensTheProfileWhenSignedIn) {
    MineTab tab(services());
    tab.show();
    // Building and showing the tab may already have asked for pictures, so the sign-in is measured
    // as one more than this count.
    const int before = pictures;
    // An empty nickname with id 42: the chip reads "@42" and the name falls back to a placeholder.
    user.signIn(QString(), 42);
    EXPECT_EQ(pictures, before + 1);
    EXPECT_TRUE(tab.userIdChip()->isVisibleTo(&tab));
    EXPECT_EQ(tab.userIdChip()->text(), QStringLiteral("@42"));
    EXPECT_EQ(tab.nameLabel()->text(), QStringLiteral("Nickname not set"));
    tap(tab);
    EXPECT_EQ(opened, QStringList{QStringLiteral("userInfo")});
}

TEST_F(MineTabTest, RefreshesTheAccountOncePerTab) {
    MineTab tab(services());
    tab.show();
    // The refresh arrives through the event loop, so the test waits for it. Stopping here on
    // failure keeps the later count of 1 meaningful.
    ASSERT_TRUE(test::processEventsUntil([this] { return user.refreshes == 1; }, 30000));
    tab.hide();
    tab.show();
    // Gives a second refresh, had showing the tab again queued one, the chance to run before the
    // count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(user.refreshes, 1);
}

TEST_F(MineTabTest, WithoutTheAccountScreensItShowsAPersonMarkAndTapsDoNothing) {
    MineTab tab(MineServices{&user, {}, {}, {}, {}});
    tab.show();
    tap(tab);
    EXPECT_TRUE(opened.isEmpty());
    tab.resize(400, 500);
    EXPECT_EQ(test::badlyNamedControls(&tab), QStringList());
}

}  // namespace
}  // namespace qm
