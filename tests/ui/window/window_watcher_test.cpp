/*
 * Checks how window events turn into stored placement, a sleep flag and the end of the program.
 * The watcher gets a real window, a controller on a fixture store, the shared sleep flag and three
 * hooks; the tests act on the window or call the watcher's handlers, then read the store, the flag
 * and the exit count. Storing of moves depends on time, so those tests run the event loop to let
 * it pass.
 */
#include "core/settings/settings_fixture.h"
#include "support/event_loop.h"
#include "ui/window/window_dimensions_controller.h"
#include "ui/window/window_watcher.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

class WindowWatcherTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        store_ = open();
        ASSERT_TRUE(store_);
        // One fixed display of 1920 x 1080 holds every position used below, so the controller
        // never leaves one out as off screen.
        controller_ = std::make_unique<WindowDimensionsController>(
            *store_, ScreenLayout{[] { return QList<QRect>{{0, 0, 1920, 1080}}; }, [] { return QRect(0, 0, 1920, 1080); }});
        // Set before a watcher exists; the close tests expect this 640 x 520 in the store.
        window_.setGeometry(100, 120, 640, 520);
        window_.show();
    }

    // Called by each test after the window is shown, with the settings it needs. The exit hook
    // only counts, so the test process lives on after a close.
    WindowWatcher& watch(bool minimizeToTray, Platform platform = Platform::Linux, bool trayShown = true) {
        watcher_ = new WindowWatcher(window_, *controller_, sleep_,
                                     {[minimizeToTray] { return minimizeToTray; }, [this] { ++exits_; },
                                      [trayShown] { return trayShown; }},
                                     platform);
        return *watcher_;
    }

    PersistenceService& store() { return *store_; }

    QWidget window_;
    Notifier<bool> sleep_{false};
    int exits_ = 0;

private:
    std::unique_ptr<PersistenceService> store_;
    std::unique_ptr<WindowDimensionsController> controller_;
    WindowWatcher* watcher_ = nullptr;
};

TEST_F(WindowWatcherTest, CloseWithMinimizeToTrayHidesAndSleeps) {
    watch(true);
    EXPECT_FALSE(window_.close());  // the close event is taken over
    EXPECT_FALSE(window_.isVisible());
    EXPECT_TRUE(sleep_.state());
    EXPECT_EQ(exits_, 0);
    // Compared with pos() and not with the 100, 120 set above, because pos() includes a window
    // frame and setGeometry() does not.
    EXPECT_EQ(store().getWindowLastDimensions().position, QPointF(window_.pos()));
    EXPECT_EQ(store().getWindowLastDimensions().size, QSizeF(640, 520));
}

TEST_F(WindowWatcherTest, CloseWithoutMinimizeToTrayEndsTheProcessAfterStoring) {
    watch(false);
    window_.close();
    EXPECT_EQ(exits_, 1);
    EXPECT_FALSE(sleep_.state());
    EXPECT_EQ(store().getWindowLastDimensions().size, QSizeF(640, 520));
}

TEST_F(WindowWatcherTest, WithoutATrayCloseEndsTheProcessWhateverTheSetting) {
    // The setting asks for the tray, but the last argument reports that none is shown, and that
    // decides.
    watch(true, Platform::Linux, false);
    window_.close();
    EXPECT_EQ(exits_, 1);  // a window hidden with no tray to call it back would be lost
    EXPECT_FALSE(sleep_.state());
    EXPECT_EQ(store().getWindowLastDimensions().size, QSizeF(640, 520));
}

TEST_F(WindowWatcherTest, MinimiseAndRestoreSetAndClearTheSleepFlag) {
    watch(false);
    // Minimising sets the flag although minimising to the tray is off: the two do not depend on
    // each other. The state change may arrive through the event loop, hence the waiting.
    window_.showMinimized();
    EXPECT_TRUE(test::processEventsUntil([this] { return sleep_.state(); }));
    window_.showNormal();
    EXPECT_TRUE(test::processEventsUntil([this] { return !sleep_.state(); }));
}

TEST_F(WindowWatcherTest, MovesAreStoredOnLinuxAtMostEveryInterval) {
    WindowWatcher& watcher = watch(false);
    window_.move(200, 220);
    watcher.onMoving();  // too soon after the watcher started: ignored
    EXPECT_FALSE(store().getWindowLastDimensions().position);

    // The condition never holds, so this simply runs events until the interval has passed, with 20
    // ms to spare.
    test::processEventsUntil([] { return false; }, WindowWatcher::kMoveStoreIntervalMs + 20);
    window_.move(300, 330);
    watcher.onMoving();
    EXPECT_EQ(store().getWindowLastDimensions().position, QPointF(300, 330));
    // Comes right after the move to 300, 330 was stored and so falls within the interval; the
    // store keeps the earlier position for now.
    window_.move(400, 440);
    watcher.onMoving();
    EXPECT_EQ(store().getWindowLastDimensions().position, QPointF(300, 330));

    // Once the window stands still, its final position is stored.
    EXPECT_TRUE(test::processEventsUntil(
        [this] { return store().getWindowLastDimensions().position == QPointF(400, 440); }, 30000));
}

TEST_F(WindowWatcherTest, ElsewhereOnlyTheFinishedMoveIsStoredAndResizesStoreTheSize) {
    WindowWatcher& watcher = watch(false, Platform::Windows);
    // The same wait as on Linux, so the interval cannot be why the next call stores nothing: here
    // a move under way is not stored at all.
    test::processEventsUntil([] { return false; }, WindowWatcher::kMoveStoreIntervalMs + 20);
    window_.move(250, 260);
    watcher.onMoving();
    EXPECT_FALSE(store().getWindowLastDimensions().position);
    EXPECT_TRUE(test::processEventsUntil(
        [this] { return store().getWindowLastDimensions().position == QPointF(250, 260); }, 30000));

    window_.resize(700, 560);
    // A resize needs no waiting: the size is in the store as soon as the handler returns.
    watcher.onResized();
    EXPECT_EQ(store().getWindowLastDimensions().size, QSizeF(700, 560));
}

}  // namespace
}  // namespace qm
