/*
 * Checks where a window opens and what is remembered of its placement, with made-up displays in
 * place of the real ones. The controller asks the layout for the usable areas, reads the stored
 * placement from the settings store, and then sets the window's size, minimum size and position. A
 * stored placement is used when its setting is on and its position lies on a display; otherwise
 * the window opens centred at a default size. Each test starts with a store opened by the fixture.
 */
#include "core/settings/settings_fixture.h"
#include "ui/window/window_dimensions_controller.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

// The first area stands for the primary display, so the list must not be empty. The areas are
// captured by value and thus outlive the caller's list.
ScreenLayout screens(QList<QRect> areas) {
    return {[areas] { return areas; }, [areas] { return areas.front(); }};
}

const QRect kFullHd(0, 0, 1920, 1080);

class WindowDimensionsTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        store_ = open();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // store.
        ASSERT_TRUE(store_);
    }

    PersistenceService& store() { return *store_; }

    // Writes to the store directly, not through the controller, which would leave out a position
    // that is on no display.
    void storePlacement(QPointF position, QSizeF size) {
        ASSERT_TRUE(store().setWindowOffsetX(position.x()).ok());
        ASSERT_TRUE(store().setWindowOffsetY(position.y()).ok());
        ASSERT_TRUE(store().setWindowWidth(size.width()).ok());
        ASSERT_TRUE(store().setWindowHeight(size.height()).ok());
    }

private:
    std::unique_ptr<PersistenceService> store_;
};

TEST_F(WindowDimensionsTest, APositionCountsWhenSomeDisplayContainsIt) {
    struct Case {
        const char* what;
        QList<QRect> areas;
        std::optional<QPointF> position;
        bool inBounds;
    };
    // Each area includes its left and top edges but not its right and bottom ones: x 1919 is
    // inside a width of 1920, x 1920 is not. The fractional case shows that positions are not
    // rounded first, as 1919.5 would become 1920 and fall outside.
    const Case cases[] = {
        {"no position", {kFullHd}, std::nullopt, false},
        {"top-left corner", {kFullHd}, QPointF(0, 0), true},
        {"inside", {kFullHd}, QPointF(1919, 1079), true},
        {"right edge is outside", {kFullHd}, QPointF(1920, 10), false},
        {"bottom edge is outside", {kFullHd}, QPointF(10, 1080), false},
        {"left of the display", {kFullHd}, QPointF(-10, 100), false},
        {"second display to the right", {kFullHd, {1920, 0, 1920, 1080}}, QPointF(3000, 500), true},
        // Below two side-by-side displays there is nothing, though their summed box reaches there.
        {"below side-by-side displays", {kFullHd, {1920, 0, 1920, 1080}}, QPointF(100, 1500), false},
        {"display left of the primary", {kFullHd, {-1280, 0, 1280, 1024}}, QPointF(-600, 300), true},
        {"display above the primary", {kFullHd, {0, -900, 1600, 900}}, QPointF(200, -400), true},
        {"gap beside a lower display", {kFullHd, {1920, 500, 800, 600}}, QPointF(2000, 100), false},
        {"fractional position", {kFullHd}, QPointF(1919.5, 0.5), true},
    };
    for (const Case& c : cases) {
        const WindowDimensionsController controller(store(), screens(c.areas));
        EXPECT_EQ(controller.isInScreenBounds(c.position), c.inBounds) << c.what;
    }
}

TEST_F(WindowDimensionsTest, FirstStartOpensTheDefaultSizeCentred) {
    struct Case {
        QRect primary;
        QSize size;
    };
    // The width of the primary display picks the size: 1200 still gets 900 x 600, while 1199 gets
    // 400 x 500 although its height of 900 would be enough for the larger one.
    for (const Case& c : {Case{{0, 0, 1280, 1024}, {900, 600}}, Case{{0, 0, 1200, 800}, {900, 600}},
                          Case{{0, 0, 1024, 768}, {400, 500}}, Case{{100, 50, 1199, 900}, {400, 500}}}) {
        QWidget window;
        WindowDimensionsController(store(), screens({c.primary})).initDimensionsConfiguration(window);
        EXPECT_EQ(window.size(), c.size) << c.primary.width();
        EXPECT_EQ(window.minimumSize(), QSize(400, 500));
        // The area's own offset counts, and integer division drops the half pixel. For the last
        // case x is 100 + (1199 - 400) / 2 = 499 and y is 50 + (900 - 500) / 2 = 250.
        EXPECT_EQ(window.pos(), QPoint(c.primary.x() + (c.primary.width() - c.size.width()) / 2,
                                       c.primary.y() + (c.primary.height() - c.size.height()) / 2));
    }
}

// A 1920 x 1080 display at scale factor 2 below a panel leaves 960 x 460: less than the usual
// minimum height, so the window opens as tall as the room there is, not taller than the display.
TEST_F(WindowDimensionsTest, ADisplaySmallerThanTheMinimumBoundsTheWindow) {
    const QRect area(0, 20, 960, 460);
    QWidget window;
    WindowDimensionsController(store(), screens({area})).initDimensionsConfiguration(window);
    EXPECT_EQ(window.size(), QSize(400, 460));
    // The minimum has to shrink along with the size, since Qt would stretch the window back to a
    // minimum height of 500.
    EXPECT_EQ(window.minimumSize(), QSize(400, 460));
    // The height fills the area, so y 20 is the only position that passes; one pixel lower and the
    // window would stick out.
    EXPECT_TRUE(area.contains(window.geometry())) << window.geometry().y() << " " << window.geometry().height();
}

TEST_F(WindowDimensionsTest, RestoresTheStoredPlacementOnlyWhenOnScreenAndTheSettingIsOn) {
    const ScreenLayout layout = screens({kFullHd, {1920, 0, 1920, 1080}});
    struct Case {
        const char* what;
        bool saveWindowPlacement;
        QPointF position;
        QSize size;
        QPoint expectedPosition;
    };
    // The fallback position is the centre of the first display: (1920 - 900) / 2 = 510 and (1080 -
    // 600) / 2 = 240.
    const Case cases[] = {
        {"restored", true, {2000, 100}, {700, 650}, {2000, 100}},
        {"setting off", false, {2000, 100}, {900, 600}, {510, 240}},
        {"left of every display", true, {-10, 100}, {900, 600}, {510, 240}},
        {"below the displays", true, {100, 1500}, {900, 600}, {510, 240}},
    };
    for (const Case& c : cases) {
        // Every case stores the same 700 x 650, so a result of 900 x 600 shows that the stored
        // size is dropped together with the position.
        storePlacement(c.position, {700, 650});
        ASSERT_TRUE(store().setSaveWindowPlacement(c.saveWindowPlacement).ok());
        QWidget window;
        WindowDimensionsController(store(), layout).initDimensionsConfiguration(window);
        EXPECT_EQ(window.size(), c.size) << c.what;
        EXPECT_EQ(window.pos(), c.expectedPosition) << c.what;
    }
}

TEST_F(WindowDimensionsTest, AStoredPlacementIsFittedIntoItsDisplaysUsableArea) {
    // A size stored at one scale, restored where the display offers less room (1920 x 1080 at
    // 150 % leaves 1280 x 690 below a panel).
    const ScreenLayout layout = screens({{0, 0, 1280, 690}, {1280, 0, 1280, 690}});
    struct Case {
        const char* what;
        QPointF position;
        QSizeF size;
        QSize expectedSize;
        QPoint expectedPosition;
    };
    // The size is cut to the display first, then the window is pushed back until it fits. At x
    // 1000 a width of 900 would end at 1900, so x becomes 1280 - 900 = 380, and y becomes 690 -
    // 600 = 90. On the second display the right edge is 2560, which gives x 1660; the window stays
    // on the display that holds its stored position.
    const Case cases[] = {
        {"fits as stored", {100, 50}, {900, 600}, {900, 600}, {100, 50}},
        {"larger than the display", {100, 50}, {1600, 1000}, {1280, 690}, {0, 0}},
        {"sticking out at the bottom right", {1000, 400}, {900, 600}, {900, 600}, {380, 90}},
        {"on the second display", {2000, 300}, {900, 600}, {900, 600}, {1660, 90}},
    };
    ASSERT_TRUE(store().setSaveWindowPlacement(true).ok());
    for (const Case& c : cases) {
        storePlacement(c.position, c.size);
        QWidget window;
        WindowDimensionsController(store(), layout).initDimensionsConfiguration(window);
        EXPECT_EQ(window.size(), c.expectedSize) << c.what;
        EXPECT_EQ(window.pos(), c.expectedPosition) << c.what;
    }
}

TEST_F(WindowDimensionsTest, StoresOnlyPositionsOnADisplayButEverySize) {
    const WindowDimensionsController controller(store(), screens({kFullHd}));
    controller.storeDimensions({100, 200}, {800, 600});
    WindowDimensions stored = store().getWindowLastDimensions();
    EXPECT_EQ(stored.position, QPointF(100, 200));
    EXPECT_EQ(stored.size, QSizeF(800, 600));

    // A position on no display makes storeDimensions leave out the size too: 800 x 600 stays, not
    // 640 x 480. storePosition likewise keeps the old position when x 5000 is past the display.
    controller.storeDimensions({-50, 200}, {640, 480});
    controller.storePosition({5000, 200});
    stored = store().getWindowLastDimensions();
    EXPECT_EQ(stored.position, QPointF(100, 200));
    EXPECT_EQ(stored.size, QSizeF(800, 600));

    // Stored one by one, each value replaces only its own part.
    controller.storePosition({300, 400});
    controller.storeSize({1000, 700});
    stored = store().getWindowLastDimensions();
    EXPECT_EQ(stored.position, QPointF(300, 400));
    EXPECT_EQ(stored.size, QSizeF(1000, 700));
}

TEST_F(WindowDimensionsTest, PlacementIsStoredEvenWhileRestoringIsOff) {
    ASSERT_TRUE(store().setSaveWindowPlacement(false).ok());
    WindowDimensionsController(store(), screens({kFullHd})).storeDimensions({10, 20}, {500, 600});
    // Turned on only after the write, so whoever enables restoring later finds the last placement
    // already there.
    ASSERT_TRUE(store().setSaveWindowPlacement(true).ok());
    EXPECT_EQ(store().getWindowLastDimensions().position, QPointF(10, 20));
}

}  // namespace
}  // namespace qm
