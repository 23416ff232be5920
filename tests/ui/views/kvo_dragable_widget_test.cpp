// The drag wrapper: what a drag carries, and that it shows its child at the child's size.
#include "ui/views/kvo_dragable_widget.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace qm {
namespace {

// A drag carries a file URL only when the path names an existing regular file. A missing file, a
// folder or no path at all leaves the data without URLs, and the text goes in instead. The file
// name holds a space so that the URL comparison also covers a path that needs encoding.
TEST(DragItemTest, CarriesAFileReferenceOnlyWhenTheFileExists) {
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("a b.txt"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct Case {
        std::optional<QString> path;
        bool reference;
    } cases[] = {
        {present, true},
        {dir.filePath(QStringLiteral("gone.txt")), false},
        {dir.path(), false},  // a folder is no file
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        const DragItem item = DragItem::forFile(QStringLiteral("a b.txt"), c.path, QStringLiteral("a b.txt"));
        // toMimeData() hands back a raw pointer. No QDrag takes it over here, so the unique_ptr
        // has to free it.
        const std::unique_ptr<QMimeData> data(item.toMimeData());
        EXPECT_EQ(data->hasUrls(), c.reference);
        if (c.reference) {
            EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(present)});
        } else {
            EXPECT_EQ(data->text(), QStringLiteral("a b.txt"));
        }
    }
}

TEST(KVODragableWidgetTest, AsksItsProviderForEachDragAndTakesTheChildsSize) {
    // The provider holds this counter by reference, so it is declared before the wrapper and
    // outlives it.
    int asked = 0;
    auto* child = new QLabel(QStringLiteral("some text that wraps over several lines when narrow"));
    child->setWordWrap(true);
    KVODragableWidget wrapper(
        [&asked]() -> std::optional<DragItem> {
            ++asked;
            return DragItem{QStringLiteral("n"), std::nullopt, QStringLiteral("n")};
        },
        child);
    EXPECT_EQ(wrapper.child(), child);
    EXPECT_FALSE(wrapper.isDragging());
    EXPECT_TRUE(wrapper.provideDragItem().has_value());
    EXPECT_TRUE(wrapper.provideDragItem().has_value());
    // Two requests give two calls: the answer to the first is not kept for the second.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(wrapper.hasHeightForWidth(), child->hasHeightForWidth());
    EXPECT_EQ(wrapper.heightForWidth(80), child->heightForWidth(80));

    // A provider may decline, and its empty optional is passed on unchanged.
    KVODragableWidget nothing([] { return std::optional<DragItem>(); }, new QLabel);
    EXPECT_FALSE(nothing.provideDragItem().has_value());
}

}  // namespace
}  // namespace qm
