// The mobile home shell: bar or rail by the window's width, tab switches, start-up after the
// first frame, notifications received in front and the application's lifecycle.
#include "ui/shell/home_page.h"

#include "core/db/db_test_support.h"
#include "core/i18n/locale_settings.h"
#include "support/event_loop.h"
#include "support/toast_text.h"
#include "support/window_fit.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/shell/home_navigation.h"
#include "ui/shell/nav_button.h"
#include "ui/window/window_dimensions_controller.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Runs the mobile shell as a real widget: a test builds it through makeShell, drives it by
// resizing, clicks, feed signals or lifecycle calls, and reads the outcome from the tab notifier,
// the counters, the log or the toast. The notifier is shared with the shell, so a tab switch shows
// in both. Start-up work begins after the first frame, which is why tests that depend on it show
// the shell and pump events before they check anything. Shells are locals of the test bodies and
// end before the fixture members they refer to.
class HomePageTest : public testing::Test {
protected:
    std::unique_ptr<HomePage> makeShell(MobileShellServices services = {}) {
        // The counting defaults fill empty slots only, so a test that passes its own callback
        // keeps it and the counter then stays at 0.
        if (!services.refreshFileManager) services.refreshFileManager = [this] { ++refreshes_; };
        if (!services.stopServer) services.stopServer = [this] { ++stops_; };
        auto shell = std::make_unique<HomePage>(homeTab_, std::move(services));
        shell->setMinimumSize(kMinimumWindowSize);
        shell->resize(kMinimumWindowSize);
        return shell;
    }

    // The condition is never true, so the call uses up its limit of 30; that gives pending resize
    // and layout events time to be handled before geometry is read.
    static void settle() { test::processEventsUntil([] { return false; }, 30); }

    HomeTabNotifier homeTab_;
    int refreshes_ = 0;
    int stops_ = 0;
};

TEST_F(HomePageTest, ABarBelowANarrowWindowARailBesideAWideOneAndTheTabKeptAcrossTurns) {
    auto shell = makeShell();
    shell->show();
    shell->goToPage(homeTabIndex(HomeTab::clipboard));
    HomeNavigation* nav = shell->navigation();
    // The widths sit on both sides of each switch: 699 still has the bar and 700 the rail, 799 the
    // narrow rail and 800 the extended one. The last step returns to the minimum width to prove
    // that the way back works too.
    const struct Step {
        int width;
        bool bar;
        bool extended;
    } steps[] = {{kMinimumWindowSize.width(), true, false}, {699, true, false}, {700, false, false},
                 {799, false, false}, {800, false, true}, {1200, false, true}, {kMinimumWindowSize.width(), true, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.width);
        shell->resize(step.width, 600);
        settle();
        EXPECT_EQ(nav->isBottomBar(), step.bar);
        EXPECT_EQ(nav->isExtended(), step.extended);
        EXPECT_EQ(nav->title()->isVisible(), step.extended);
        // The page is looked up again in each round and must still be the visible one, whichever
        // layout the turn produced.
        const QWidget* page = shell->page(HomeTab::clipboard);
        EXPECT_TRUE(page->isVisible());
        if (step.bar) {
            EXPECT_EQ(nav->width(), shell->width());
            // The page is nested, so its position is mapped into the shell's coordinates first.
            // The bar's top may touch the page's lower edge but not overlap it.
            EXPECT_GE(nav->y(), page->mapTo(shell.get(), QPoint(0, 0)).y() + page->height());
        } else {
            EXPECT_EQ(nav->height(), shell->height());
            EXPECT_EQ(nav->x(), 0);
            // The same check sideways: the page may begin where the rail ends, not under it.
            EXPECT_GE(page->mapTo(shell.get(), QPoint(0, 0)).x(), nav->width());
        }
        EXPECT_EQ(shell->currentTab(), HomeTab::clipboard);
        // Checks the unselected destinations as well, so a turn that leaves two of them marked is
        // caught.
        for (const HomeTab tab : kHomeTabs) EXPECT_EQ(nav->destination(tab)->isSelected(), tab == HomeTab::clipboard);
        test::expectControlsInside(*shell);
    }
    EXPECT_EQ(nav->title()->text(), QStringLiteral("Quillmoss"));
    EXPECT_EQ(nav->destination(HomeTab::mine)->text(), QStringLiteral("My"));
}

TEST_F(HomePageTest, DestinationsSwitchTabsAndTheFileManagerRefreshesEachTime) {
    auto shell = makeShell();
    shell->show();
    const struct Step {
        HomeTab tab;
        int refreshes;
    } steps[] = {{HomeTab::fileManager, 1}, {HomeTab::mine, 1}, {HomeTab::fileManager, 2},
                 {HomeTab::fileManager, 3}, {HomeTab::clipboard, 3}, {HomeTab::connections, 3}};
    for (const Step& step : steps) {
        shell->navigation()->destination(step.tab)->click();
        EXPECT_EQ(shell->currentPageIndex(), homeTabIndex(step.tab));
        EXPECT_EQ(homeTab_.state(), step.tab);
        EXPECT_EQ(refreshes_, step.refreshes);
    }
    shell->goToPage(7);  // outside the tab list: nothing happens
    EXPECT_EQ(shell->currentTab(), HomeTab::connections);
}

TEST_F(HomePageTest, AfterTheFirstFrameTheSecondStepRunsAndAFailedNotificationSetUpDoesNotStopTheLoading) {
    // Installed before the shell exists, so that the message written during start-up is among the
    // records.
    test::LogCapture logs;
    QStringList order;
    MobileShellServices services;
    // Keeps the tab switch handed to postInit, so the test can use it after start-up as the second
    // step would.
    std::function<void(int)> goToPage;
    services.postInit = [&](std::function<void(int)> tabSwitch) {
        order << QStringLiteral("postInit");
        goToPage = std::move(tabSwitch);
    };
    // Makes a step that notes its name and completes at once with the given outcome. Name and
    // outcome are copied into the step because it runs long after this call returned; the shared
    // order list is held by reference.
    const auto step = [&order](const QString& name, Status outcome = {}) {
        return [&order, name, outcome](const StepDone& done) {
            order << name;
            done(outcome);
        };
    };
    // The one failing step. Its error must end up in the log while the steps behind it still run.
    services.loading.requestNotificationPermission = step(QStringLiteral("notifications"), Error{QStringLiteral("denied")});
    services.loading.fetchPanList = step(QStringLiteral("drives"));
    services.loading.fetchUserDevices = step(QStringLiteral("devices"));
    services.loading.initDeviceSettings = step(QStringLiteral("deviceSettings"));
    services.loading.initConversationHistory = step(QStringLiteral("conversations"));
    services.loading.initPendingSendList = step(QStringLiteral("pending"));
    services.loading.checkAppUpdate = step(QStringLiteral("update"));
    auto shell = makeShell(std::move(services));
    std::optional<Status> finished;
    // Connected before the shell is shown: the loading starts after the first frame, and a later
    // connection could miss the signal.
    QObject::connect(shell.get(), &HomePage::loadingFinished, [&finished](const Status& status) { finished = status; });
    // Leaves the initial tab, so that finding connections selected afterwards shows that start-up
    // put it back.
    shell->goToPage(homeTabIndex(HomeTab::mine));
    shell->show();
    ASSERT_TRUE(test::processEventsUntil([&] { return finished.has_value(); }, 30000));
    // The refused notification permission does not count as a failure of the loading as a whole.
    EXPECT_TRUE(finished->ok());
    // The notification step runs ahead of the drives here, whereas loadingStepsOf on its own puts
    // it last, as the loading steps tests expect.
    EXPECT_EQ(order, (QStringList{QStringLiteral("postInit"), QStringLiteral("notifications"), QStringLiteral("drives"),
                                  QStringLiteral("devices"), QStringLiteral("deviceSettings"),
                                  QStringLiteral("conversations"), QStringLiteral("pending"), QStringLiteral("update")}));
    EXPECT_EQ(homeTab_.state(), HomeTab::connections);
    bool logged = false;
    for (const LogRecord& record : logs.records(QStringLiteral("HomePage"))) {
        // Collected over all records of this logger, so other messages before or after it do not
        // matter.
        logged |= record.message == QStringLiteral("Notification bar initialization failed: denied");
    }
    EXPECT_TRUE(logged);
    // An incoming share brings the connections tab back through the tab switch handed over.
    goToPage(0);
    EXPECT_EQ(shell->currentTab(), HomeTab::connections);
}

TEST_F(HomePageTest, ANotificationReceivedInFrontShowsWhatItHasAndOkShowsTheToast) {
    auto shell = makeShell();
    shell->show();
    const struct Case {
        QString title;
        QString body;
        AppLocale locale;
        QString ok;
        // The first case has a title and English texts. The second has no title and runs in
        // Arabic, which checks the hidden title label and the translated button and toast
        // together.
        QString toast;
    } cases[] = {{QStringLiteral("Received"), QStringLiteral("2 files"), AppLocale::en, QStringLiteral("Ok"),
                  QStringLiteral("notification clicked")},
                 {QString(), QStringLiteral("only a body"), AppLocale::ar, QStringLiteral("حسنًا"),
                  QStringLiteral("تم النقر على الإشعار")}};
    // The feeds are joined after the first frame.
    ASSERT_TRUE(test::processEventsUntil([&] {
        // A signal emitted before the shell listens is simply lost, so the probe is sent again on
        // each pass until a dialog answers. That dialog is deleted so that the cases below start
        // without one.
        emit NotificationFeeds::instance().didReceiveLocalNotification({QStringLiteral("probe"), QStringLiteral("probe")});
        auto* probe = shell->findChild<NoticeDialog*>(QStringLiteral("receivedNotificationDialog"));
        if (probe) delete probe;
        return probe != nullptr;
    }, 30000));
    for (const Case& c : cases) {
        // Set before the signal, because the dialog is opened during the emit and has to come up
        // in this language.
        LocaleSettings::instance().setLocale(c.locale);
        emit NotificationFeeds::instance().didReceiveLocalNotification({c.title, c.body});
        // Looked up with no event processing in between: the dialog must be created within the
        // emit, and opening it must not block.
        auto* dialog = shell->findChild<NoticeDialog*>(QStringLiteral("receivedNotificationDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->isVisibleTo(dialog), !c.title.isEmpty());
        EXPECT_EQ(dialog->textLabel()->text(), c.body);
        EXPECT_EQ(dialog->closeButton()->text(), c.ok);
        EXPECT_EQ(dialog->closeButton()->accessibleName(), c.ok);
        dialog->closeButton()->click();
        EXPECT_EQ(test::toastText(*shell), c.toast);
        // Waits until the closed dialog is gone; otherwise findChild in the next case could return
        // the old one with the old texts.
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return !shell->findChild<NoticeDialog*>(QStringLiteral("receivedNotificationDialog")); }, 30000));
    }
    // The locale settings are one instance for the whole process, so English is put back for the
    // tests that run later.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

TEST_F(HomePageTest, OnlyADetachedApplicationStopsTheServer) {
    auto shell = makeShell();
    // Installed after the shell was built, so the count of lines below covers the state changes
    // and not the construction.
    test::LogCapture logs;
    for (const AppLifecycleState state : {AppLifecycleState::resumed, AppLifecycleState::inactive,
                                          AppLifecycleState::hidden, AppLifecycleState::paused}) {
        shell->didChangeAppLifecycleState(state);
    }
    EXPECT_EQ(stops_, 0);
    shell->didChangeAppLifecycleState(AppLifecycleState::detached);
    EXPECT_EQ(stops_, 1);
    const std::vector<LogRecord> lines = logs.records(QStringLiteral("HomePage"));
    // Four states that leave the server running plus the detached one make five lines, so each
    // change is logged exactly once.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.front().message, QStringLiteral("current app state is AppLifecycleState.resumed"));
    EXPECT_EQ(lines.back().message, QStringLiteral("current app state is AppLifecycleState.detached"));
}

}  // namespace
}  // namespace qm
