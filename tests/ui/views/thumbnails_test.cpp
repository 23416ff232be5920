// Thumbnails: which picture each source shows, fallbacks to the type's icon, and decoding once.
#include "support/event_loop.h"
#include "ui/views/thumbnail_loader.h"
#include "ui/views/thumbnails.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qm {
namespace {

// Encodes a plain one-coloured picture as PNG in memory: the buffer writes straight into the byte
// array, so no file is needed to get valid picture bytes.
QByteArray pngBytes(int width, int height, QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns the full path of the new file. The QFile closes as it goes out of scope, which flushes
// it, so the bytes are on disk before a caller starts a loader on the path. The check is an EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.path() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Runs the event loop until the box shows a picture, with 30 seconds as the limit. It returns as
// soon as the picture is there, so the generous limit costs time only on failure.
bool settled(const ThumbnailBox& box) {
    return test::processEventsUntil([&] { return box.showsImage(); }, 30000);
}

// Checks which widget class a source leads to and whether a picture arrives. Bytes and a library
// callback both win over a path given with them; a source with neither falls to the path widget,
// even when the path is absent.
TEST(Thumbnails, EachSourceShowsItsPictureOrTheTypeIcon) {
    QTemporaryDir dir;
    const QString picture = writeFile(dir, QStringLiteral("photo.png"), pngBytes(400, 200));
    const QString corrupt = writeFile(dir, QStringLiteral("broken.png"), QByteArray("not a picture"));
    const QString document = writeFile(dir, QStringLiteral("doc.pdf"), QByteArray("%PDF-1.4"));
    const struct Case {
        const char* what;
        ThumbnailSource source;
        const char* expectedClass;
        bool showsImage;
    } cases[] = {
        {"bytes win over the path", {pngBytes(8, 8), {}, picture, FileType::image}, "qm::MemoryThumbnail", true},
        {"a picture path", {std::nullopt, {}, picture, FileType::image}, "qm::FilePathThumbnail", true},
        {"a document path", {std::nullopt, {}, document, FileType::pdf}, "qm::FilePathThumbnail", false},
        {"an undecodable picture", {std::nullopt, {}, corrupt, FileType::image}, "qm::FilePathThumbnail", false},
        {"a missing picture", {std::nullopt, {}, dir.path() + QStringLiteral("/gone.png"), FileType::image},
         "qm::FilePathThumbnail", false},
        {"no path", {std::nullopt, {}, std::nullopt, FileType::image}, "qm::FilePathThumbnail", false},
        {"corrupt bytes", {QByteArray("xx"), {}, std::nullopt, FileType::apk}, "qm::MemoryThumbnail", false},
        {"a library item",
         {std::nullopt, [](QSize size, std::function<void(QImage)> answer) {
              // The callback is asked for 32 by 32 although the widget itself is 50 by 50. It
              // answers within the call, so an immediate answer must work as well as a late one.
              EXPECT_EQ(size, QSize(32, 32));
              QImage image(size, QImage::Format_ARGB32);
              image.fill(Qt::blue);
              answer(image);
          },
          picture, FileType::image},
         "qm::AssetThumbnail", true},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QWidget> widget(makeCrossFileThumbnail(c.source));
        auto* box = qobject_cast<ThumbnailBox*>(widget.get());
        ASSERT_NE(box, nullptr) << c.what;
        // The meta-object gives the class of the actual object with its namespace, so the choice
        // of widget is checked without casting to each class.
        EXPECT_STREQ(widget->metaObject()->className(), c.expectedClass) << c.what;
        EXPECT_EQ(widget->size(), QSize(50, 50)) << c.what;
        // A picture that should come can be waited for; one that should not come can only be given
        // a fixed time in which to appear.
        if (c.showsImage) {
            EXPECT_TRUE(settled(*box)) << c.what;
        } else {
            test::processEventsUntil([] { return false; }, 150);  // give a decode time to (wrongly) arrive
            EXPECT_FALSE(box->showsImage()) << c.what;
        }
    }
}

// A 20 by 20 app icon comes back on a 120 by 120 canvas: the point (10, 10) lies in the
// transparent margin and the centre (60, 60) in the icon. The same picture framed as an ordinary
// image keeps its 20 by 20 size.
TEST(Thumbnails, AnAppIconIsDrawnSmallWithAWideMargin) {
    QImage icon(20, 20, QImage::Format_ARGB32);
    icon.fill(Qt::green);
    const QImage framed = MemoryThumbnail::framed(icon, FileType::apk);
    EXPECT_EQ(framed.size(), QSize(120, 120));
    EXPECT_EQ(framed.pixelColor(10, 10).alpha(), 0);
    EXPECT_EQ(framed.pixelColor(60, 60), QColor(Qt::green));
    EXPECT_EQ(MemoryThumbnail::framed(icon, FileType::image).size(), QSize(20, 20));
}

TEST(Thumbnails, PicturesAreDecodedAtTheSmallWidthOnceForAnyNumberOfViews) {
    QTemporaryDir dir;
    const QString picture = writeFile(dir, QStringLiteral("wide.png"), pngBytes(1000, 500));
    ThumbnailLoader& loader = ThumbnailLoader::instance();
    // The loader is one instance for the whole process and its counter may already have moved, so
    // the test compares differences from this value.
    const int before = loader.decodes();
    std::vector<std::unique_ptr<FilePathThumbnail>> list;
    // No events are processed within this loop, so the thousand views are all made before the test
    // starts waiting for their pictures.
    for (int i = 0; i < 1000; ++i) list.push_back(std::make_unique<FilePathThumbnail>(picture, FileType::image, 40));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return std::all_of(list.begin(), list.end(), [](const auto& t) { return t->showsImage(); });
    }));
    EXPECT_EQ(loader.decodes() - before, 1);
    // The cached copy is the reduced one: 1000 by 500 at width 40 keeps its proportions and
    // becomes 40 by 20.
    const std::optional<QImage> cached = loader.cachedFile(picture, 40);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->size(), QSize(40, 20));

    FilePathThumbnail later(picture, FileType::image, 40);  // from the cache at once
    EXPECT_TRUE(later.showsImage());
    // The width is part of what identifies a cached picture: 64 is not served from the copy made
    // for 40, so the count rises from 1 to 2.
    FilePathThumbnail wider(picture, FileType::image, 64);
    EXPECT_TRUE(settled(wider));
    EXPECT_EQ(loader.decodes() - before, 2);
}

}  // namespace
}  // namespace qm
