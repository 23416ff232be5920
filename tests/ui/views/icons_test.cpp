#include "ui/views/icons.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A screen made anew asks for its icons again. A button draws an icon at a size it does not hold
// from a scaled copy that Qt keeps in its pixmap cache under the icon's own pixmaps: only the same
// icon, asked again, finds that copy instead of adding another for every screen ever made.
TEST(Icons, TheSameKindAndColourGiveTheSameIconDrawnAlike) {
    struct Case {
        IconKind kind;
        QColor color;
        QSize drawnAt;
    };
    const Case cases[] = {
        {IconKind::qrCode, QColor(0x20, 0x20, 0x20), QSize(17, 17)},
        {IconKind::trash, Qt::white, QSize(22, 22)},
        {IconKind::arrowBack, QColor(0x4C, 0xAF, 0x7D), QSize(30, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const QIcon first = makeIcon(c.kind, c.color);
        const QIcon again = makeIcon(c.kind, c.color);
        EXPECT_EQ(first.cacheKey(), again.cacheKey());
        EXPECT_EQ(first.pixmap(c.drawnAt).toImage(), again.pixmap(c.drawnAt).toImage());
    }
}

TEST(Icons, AnotherColourOrKindIsAnotherIcon) {
    const QIcon dark = makeIcon(IconKind::trash, QColor(0x20, 0x20, 0x20));
    EXPECT_NE(dark.cacheKey(), makeIcon(IconKind::trash, Qt::white).cacheKey());
    EXPECT_NE(dark.cacheKey(), makeIcon(IconKind::qrCode, QColor(0x20, 0x20, 0x20)).cacheKey());
    const QImage white = makeIcon(IconKind::trash, Qt::white).pixmap(QSize(24, 24)).toImage();
    const QImage black = makeIcon(IconKind::trash, Qt::black).pixmap(QSize(24, 24)).toImage();
    EXPECT_NE(white, black);
}

}  // namespace
}  // namespace qm
