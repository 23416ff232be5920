#include "core/clipboard/clipboard_notifier.h"
#include "core/lan/pending_send_list.h"
#include "support/temp_home.h"
#include "ui/window/hotkeys.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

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
    QString makeFile(const QString& name) {
        const QString path = homePath() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path;
    }

    void press() {
        CopyFileShortcut shortcut(window_, [this] { return &clipboard_; }, Platform::Linux);
        shortcut.onPressed();
    }

    static void setClipboard(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }

    QWidget window_;
    RecordingSelection selection_;
    ClipboardNotifier clipboard_{[this]() -> PendingSendList& { return selection_; }};
};

TEST_F(CopyFileShortcutTest, CopiedFilesAndFoldersAreAdded) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b b.jpg"));
    const QString folder = homePath() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto* data = new QMimeData;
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
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0);
        EXPECT_EQ(CopyFileShortcut::matches(event, c.platform), c.matches) << c.what;
    }
}

}  // namespace
}  // namespace qm
