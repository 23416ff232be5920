/*
 * Checks the naming rules for received files through tables of input and expected result:
 * completing a typed name from the offered one, reading or keeping an extension, and numbering a
 * file by its position in a count. The functions are called directly on strings, with no server
 * and no disk.
 */
#include "core/lan/receive_renaming.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ReceiveRenaming, TypedNames) {
    // An offered extension is added, in lower case, when the typed text has no dot: holiday with
    // IMG_1.JPG gives holiday.jpg, while v1.2/trip stays as typed. Spaces around the name are
    // dropped.
    const struct {
        QString typed;
        QString offered;
        QString expected;
    } cases[] = {
        {QStringLiteral("holiday"), QStringLiteral("IMG_1.JPG"), QStringLiteral("holiday.jpg")},
        {QStringLiteral("holiday.png"), QStringLiteral("IMG_1.JPG"), QStringLiteral("holiday.png")},
        {QStringLiteral("  trip  "), QStringLiteral("IMG_1.JPG"), QStringLiteral("trip.jpg")},
        {QStringLiteral("notes"), QStringLiteral("README"), QStringLiteral("notes")},
        {QString(), QStringLiteral("IMG_1.JPG"), QStringLiteral(".jpg")},
        {QString(), QStringLiteral("README"), QString()},
        {QStringLiteral("album/trip"), QStringLiteral("a.tar.GZ"), QStringLiteral("album/trip.gz")},
        {QStringLiteral("v1.2/trip"), QStringLiteral("a.jpg"), QStringLiteral("v1.2/trip")},  // any "." counts
        {QStringLiteral("plain"), QStringLiteral("ends-with-dot."), QStringLiteral("plain")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(completeTypedName(c.typed, c.offered), c.expected) << c.typed.toStdString() << " / " << c.offered.toStdString();
}

TEST(ReceiveRenaming, ExtensionsAndCounters) {
    EXPECT_EQ(fileExtension(QStringLiteral("a.b.JPG")), QStringLiteral("jpg"));
    EXPECT_EQ(fileExtension(QStringLiteral("README")), QString());
    EXPECT_EQ(withFileNameKeepExtension(QStringLiteral("x.PNG"), QStringLiteral("p1")), QStringLiteral("p1.png"));
    // Here the dot stays even when there is no extension, unlike completeTypedName, which leaves
    // notes bare.
    EXPECT_EQ(withFileNameKeepExtension(QStringLiteral("README"), QStringLiteral("p1")), QStringLiteral("p1."));
    // Padding widens the position to the number of digits in the count: 5 of 100 gives 005, while
    // 7 of 9 stays 7.
    const struct {
        std::size_t position;
        std::size_t count;
        bool padZero;
        QString expected;
    } cases[] = {
        {1, 12, true, QStringLiteral("01")}, {12, 12, true, QStringLiteral("12")}, {1, 12, false, QStringLiteral("1")},
        {7, 9, true, QStringLiteral("7")},   {5, 100, true, QStringLiteral("005")}, {100, 100, false, QStringLiteral("100")},
    };
    for (const auto& c : cases) EXPECT_EQ(counterText(c.position, c.count, c.padZero), c.expected) << c.position << "/" << c.count;
}

}  // namespace
}  // namespace qm
