// The drive's bottom sheet as a window: its rounded top corners show the window under it.
#include "support/event_loop.h"
#include "support/window_corners.h"
#include "ui/drive/drive_widgets.h"
#include "ui/views/theme_colors.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(DriveSheetTest, TopCornersShowTheWindowUnderItNotBlack) {
    QWidget host;
    host.resize(420, 520);
    host.show();
    auto* sheet = new DriveSheet(new QLabel(QStringLiteral("Uploads")), 0.7, 0.5, &host);
    sheet->show();
    ASSERT_TRUE(test::processEventsUntil([&] { return sheet->isVisible() && sheet->width() > 100; }));

    const QColor behind(0x12, 0x84, 0x3A);
    const int right = sheet->width() - 1;
    const int bottom = sheet->height() - 1;
    EXPECT_EQ(test::shownWithoutCompositing(*sheet, {0, 0}, behind), behind);
    EXPECT_EQ(test::shownWithoutCompositing(*sheet, {right, 0}, behind), behind);
    // The sheet itself stays whole: its middle and its square bottom corners are its own.
    const QColor own = themeColors(sheet).background;
    EXPECT_EQ(test::shownWithoutCompositing(*sheet, {sheet->width() / 2, 0}, behind), own);
    EXPECT_EQ(test::shownWithoutCompositing(*sheet, {0, bottom}, behind), own);
    EXPECT_EQ(test::shownWithoutCompositing(*sheet, {right, bottom}, behind), own);
}

}  // namespace
}  // namespace qm
