/*
 * Tests what pressing the paste shortcut does with the system clipboard, and which key events
 * count as that shortcut. Each clipboard test puts data on the real QClipboard, presses once or
 * more, and reads what arrived in a recording list behind the ClipboardNotifier. Files and folders
 * arrive by path, while a copied image first becomes a file in the clipboard cache. The key test
 * needs no clipboard: it runs a table of events through the static matcher.
 */
#include "core/clipboard/clipboard_notifier.h"
#include "core/foundation/file_paths.h"
#include "core/lan/pending_send_list.h"
#include "support/temp_home.h"
#include "ui/window/hotkeys.h"

#include <QBuffer>
#include <QDateTime>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSet>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Takes the place of the pending list and keeps the paths in the order they arrive, with files and
// folders apart, so a test can tell which of the two calls was made.
class RecordingSelection : public PendingSendList {
public:
    void addFiles(const QStringList& paths) override { files.append(paths); }
    void addDirectory(const QString& folder) override { folders.append(folder); }
    void addMessage(const QString&) override {}

    QStringList files;
    QStringList folders;
};

class CopyFileShortcutTest : public test::TempHome {
protected:
    // The clipboard's image cache lives under the temporary folder, which every test program
    // shares: a folder of this test's own keeps another test's images out of its names.
    void SetUp() override {
        TempHome::SetUp();
        savedTemp_ = qgetenv("TMPDIR");
        const QString temp = homePath() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(temp));
        qputenv("TMPDIR", temp.toUtf8());
    }

    void TearDown() override {
        // A null value means the variable was not set before, so it is removed again rather than
        // left behind as an empty one.
        if (savedTemp_.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", savedTemp_);
        TempHome::TearDown();
    }

    QString makeFile(const QString& name) {
        const QString path = homePath() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path;
    }

    void press() {
        // A new shortcut is made for each press and is gone when this returns. The tests read the
        // selection right afterwards without running the event loop, so the paste has to be
        // complete by then.
        CopyFileShortcut shortcut(window_, [this] { return &clipboard_; }, Platform::Linux);
        shortcut.onPressed();
    }

    // The clipboard takes ownership of the data, so callers allocate it with new and do not delete
    // it.
    static void setClipboard(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }

    QByteArray savedTemp_;
    QWidget window_;
    RecordingSelection selection_;
    // Declared after selection_, which its function refers to, and therefore destroyed before it.
    ClipboardNotifier clipboard_{[this]() -> PendingSendList& { return selection_; }};
};

TEST_F(CopyFileShortcutTest, CopiedFilesAndFoldersAreAdded) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b b.jpg"));
    const QString folder = homePath() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto* data = new QMimeData;
    // The folder stands between the two files to show that the entries are separated by kind while
    // the files keep their order.
    data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(folder), QUrl::fromLocalFile(b)});
    setClipboard(data);

    press();
    EXPECT_EQ(selection_.folders, QStringList{folder});
    EXPECT_EQ(selection_.files, (QStringList{a, b}));
    EXPECT_EQ(clipboard_.state(), CurrentClipboardData{});  // cleared after applying
}

TEST_F(CopyFileShortcutTest, TextAddsNothing) {
    auto* data = new QMimeData;
    data->setText(QStringLiteral("just words"));
    setClipboard(data);
    press();
    EXPECT_TRUE(selection_.files.isEmpty());
    EXPECT_TRUE(selection_.folders.isEmpty());
}

TEST_F(CopyFileShortcutTest, ACopiedImageIsAddedThroughTheCache) {
    // The image is encoded here and offered as raw image/png data, not as a QImage, so that the
    // cached file can be compared with it byte for byte.
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    setClipboard(data);

    press();
    // Has to be an assertion that stops the test, since front() on an empty list is undefined.
    ASSERT_EQ(selection_.files.size(), 1);
    const QString cached = selection_.files.front();
    EXPECT_TRUE(QFileInfo(cached).fileName().startsWith(QStringLiteral("kvo_clipboard_")));
    EXPECT_TRUE(cached.endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(cached.contains(QStringLiteral("/clipboard/")));
    QFile file(cached);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
    file.remove();
}

TEST_F(CopyFileShortcutTest, AnImageWithAFileReferenceIsTheImageAndImagesOfOneMillisecondKeepTheirOwnFiles) {
    const QString referenced = makeFile(QStringLiteral("screenshot.png"));
    // Returns the clipboard data together with its PNG bytes. The data carries both an image and
    // the address of a local file, and the test expects the image to win.
    const auto copiedImage = [&](Qt::GlobalColor colour) {
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), png);
        data->setUrls({QUrl::fromLocalFile(referenced)});
        return std::make_pair(data, png);
    };
    // Images pasted within the coming moments find their names taken, as by an earlier paste in
    // the same millisecond; pasted again and again, some of them also share one.
    const QString cache = clipboardCachePath().value();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QStringList taken;
    // Occupies the names for 300 consecutive milliseconds, from now to now + 299. A press within
    // that span finds the plain name for its time already in use and has to choose another.
    for (qint64 ms = now; ms < now + 300; ++ms) {
        taken << cache + QStringLiteral("/kvo_clipboard_%1.png").arg(ms);
        QFile placeholder(taken.back());
        ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly));
        placeholder.write("earlier");
    }
    std::vector<QByteArray> images;
    // Four colours give four different PNG contents, so a file that ended up with another paste's
    // image is noticed.
    for (const Qt::GlobalColor colour : {Qt::red, Qt::green, Qt::blue, Qt::black}) {
        auto [data, png] = copiedImage(colour);
        images.push_back(png);
        setClipboard(data);
        press();
    }
    ASSERT_EQ(selection_.files.size(), 4);
    EXPECT_FALSE(selection_.files.contains(referenced));
    for (int i = 0; i < 4; ++i) {
        const QString cached = selection_.files[i];
        EXPECT_TRUE(QFileInfo(cached).fileName().startsWith(QStringLiteral("kvo_clipboard_"))) << cached.toStdString();
        QFile file(cached);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The files are expected in the order of the presses. If a later paste had reused an
        // earlier name, the earlier entry would now hold the later image.
        EXPECT_EQ(file.readAll(), images[static_cast<size_t>(i)]) << cached.toStdString();
    }
    // A set drops duplicates, so a size of 4 means that no two pastes were given the same path.
    EXPECT_EQ(QSet<QString>(selection_.files.begin(), selection_.files.end()).size(), 4);
    for (const QString& earlier : taken) {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The placeholders must still hold their own text: a taken name is to be avoided, not
        // overwritten.
        EXPECT_EQ(file.readAll(), QByteArray("earlier"));
        file.remove();
    }
    for (const QString& cached : selection_.files) QFile::remove(cached);
}

// On Linux a known scan code decides and the letter does not: 55 matches even when the layout
// yields M, while 60 fails although the letter is V. With scan code 0 the letter is used instead.
// The modifiers must be Control alone, so adding Shift or leaving Control out fails.
TEST(CopyFileShortcutKeys, ThePhysicalVKeyWithControlOnly) {
    struct Case {
        const char* what;
        Platform platform;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        bool matches;
    };
    const Case cases[] = {
        {"Ctrl+V", Platform::Linux, Qt::Key_V, Qt::ControlModifier, 55, true},
        {"V key under another layout", Platform::Linux, Qt::Key_M, Qt::ControlModifier, 55, true},
        {"letter V elsewhere on the keyboard", Platform::Linux, Qt::Key_V, Qt::ControlModifier, 60, false},
        {"no scan code known", Platform::Linux, Qt::Key_V, Qt::ControlModifier, 0, true},
        {"plain V", Platform::Linux, Qt::Key_V, Qt::NoModifier, 55, false},
        {"Ctrl+Shift+V", Platform::Linux, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, 55, false},
        {"Ctrl+C", Platform::Linux, Qt::Key_C, Qt::ControlModifier, 54, false},
        {"Windows", Platform::Windows, Qt::Key_V, Qt::ControlModifier, 47, true},
    };
    for (const Case& c : cases) {
        // Uses the QKeyEvent constructor that takes native values, as the scan code cannot be set
        // through the shorter one. The native virtual key and native modifiers stay 0.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0);
        EXPECT_EQ(CopyFileShortcut::matches(event, c.platform), c.matches) << c.what;
    }
}

}  // namespace
}  // namespace qm
