// The message bubble: its side, the free strip on the author's edge, and its height for a width.
#include "ui/chat/custom_bubble.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace qm {
namespace {

// The cases cover both values of mine in both directions. An own message keeps the strip on the
// right in left-to-right and on the left in right-to-left; a peer's is the reverse.
TEST(CustomBubbleTest, LeavesTheStripOnTheAuthorsEdgeMirroredRightToLeft) {
    const QRectF bounds(0, 0, 200, 50);
    const struct Case {
        bool mine;
        Qt::LayoutDirection direction;
        bool stripRight;
    } cases[] = {
        {true, Qt::LeftToRight, true},
        {false, Qt::LeftToRight, false},
        {true, Qt::RightToLeft, false},
        {false, Qt::RightToLeft, true},
    };
    for (const Case& c : cases) {
        CustomBubble bubble(c.mine, new QLabel(QStringLiteral("hi")), Qt::blue);
        bubble.setLayoutDirection(c.direction);
        EXPECT_EQ(bool(bubble.alignment() & Qt::AlignRight), c.stripRight);
        // The box is narrower than the bounds by kStrip. With the strip on the right the box
        // starts at 0; with the strip on the left its left edge has to move away from 0.
        const QRectF box = SpecialChatBubbleThree(Qt::blue, bubble.alignment()).boxIn(bounds);
        EXPECT_EQ(box.width(), bounds.width() - SpecialChatBubbleThree::kStrip);
        EXPECT_EQ(box.left() == bounds.left(), c.stripRight);
    }
}

TEST(CustomBubbleTest, ItsHeightFollowsTheWrappedChildAndItsChildFillsTheInside) {
    auto* label = new QLabel(QStringLiteral("a text long enough to wrap over several lines in a narrow bubble"));
    label->setWordWrap(true);
    CustomBubble bubble(true, label, Qt::blue);
    EXPECT_GT(bubble.heightForWidth(100), bubble.heightForWidth(600));
    // The height has to be the one for 300, the width being set, or the wrapped label could not
    // fit inside.
    bubble.resize(300, bubble.heightForWidth(300));
    bubble.show();
    EXPECT_TRUE(bubble.rect().contains(label->geometry()));
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_EQ(maxBubbleWidth(1000), 700);
}

}  // namespace
}  // namespace qm
