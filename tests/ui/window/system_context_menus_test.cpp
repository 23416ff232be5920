/*
 * Covers the file manager entries from their names to their use: which keys and titles are
 * accepted, which desktop files registering writes and unregistering removes, and how a chosen
 * entry travels from a sender to a listening receiver. The fixture gives each test a temporary
 * home with its own runtime folder, so menu files and the socket stay inside it. A delivery
 * succeeds only after a receiver has begun to listen.
 */
#include "support/event_loop.h"
#include "support/temp_home.h"
#include "ui/window/desktop_entry.h"
#include "ui/window/system_context_menus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <thread>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ContextMenuCommands, KeysAndTitlesThatCannotBreakADesktopFileAreRefused) {
    EXPECT_TRUE(isContextMenuKey(QStringLiteral("add_to_kvo_and_open")));
    for (const char* key : {"", "../evil", "a b", "a.b", "ключ"}) EXPECT_FALSE(isContextMenuKey(QString::fromUtf8(key))) << key;
    // Made of an accepted letter only, so its length of 65 is the one reason to refuse it.
    EXPECT_FALSE(isContextMenuKey(QString(65, u'a')));
    // Titles are freer than keys and may hold spaces and Chinese. Line breaks are refused because
    // one would end the Name= line and start another line of the desktop file.
    EXPECT_TRUE(isContextMenuTitle(QStringLiteral("添加到 Quillmoss")));
    for (const char* title : {"", "  ", "a\nb", "a\tb"}) EXPECT_FALSE(isContextMenuTitle(QString::fromUtf8(title))) << title;
}

class SystemContextMenusTest : public test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The base class has to run first, because the runtime folder lies below the home it sets
        // up.
        runtime_ = homePath() + QStringLiteral("/run");
        QDir().mkpath(runtime_);
        // The XDG rules want the runtime folder open to its owner alone.
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.toUtf8());
    }
    void TearDown() override {
        // The variable belongs to the whole process, so later tests would otherwise still point at
        // this test's folder.
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        TempHome::TearDown();
    }

    // A file that cannot be opened reads as a null string, so a missing menu file fails the
    // contains() checks with an empty text.
    static QString read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString runtime_;
    QByteArray savedRuntime_;
};

TEST_F(SystemContextMenusTest, RegisteringWritesBothMenusThatRunTheProgramWithKeyAndPath) {
    EXPECT_TRUE(SystemContextMenus::registerMenus());
    for (const ContextMenuEntry& entry : contextMenuEntries()) {
        const QStringList files = contextMenuEntryFiles(entry.key);
        // Fatal on purpose: the checks below index both files.
        ASSERT_EQ(files.size(), 2);
        EXPECT_EQ(files[0], homePath() + QStringLiteral("/.local/share/kio/servicemenus/quillmoss-") + entry.key +
                                QStringLiteral(".desktop"));
        // %f is the desktop entry code for one file path. The line break behind it makes sure that
        // the path is the last argument, after the option and the key.
        const QString exec = QStringLiteral("Exec=") +
                             desktopExecLine(QCoreApplication::applicationFilePath(),
                                             {QStringLiteral("--context-menu"), entry.key}) +
                             QStringLiteral(" %f\n");
        for (const QString& file : files) {
            const QString content = read(file);
            EXPECT_TRUE(content.contains(exec)) << content.toStdString();
            EXPECT_TRUE(content.contains(QStringLiteral("Name=") + entry.title)) << content.toStdString();
            EXPECT_TRUE(content.contains(QStringLiteral("all/all;")));
        }
        EXPECT_TRUE(QFile::permissions(files[0]).testFlag(QFile::ExeOwner));
        // The group names tell the two formats apart: the first file is a KDE service menu, the
        // second an action with a profile.
        EXPECT_TRUE(read(files[0]).contains(QStringLiteral("[Desktop Action choose]")));
        EXPECT_TRUE(read(files[1]).contains(QStringLiteral("[X-Action-Profile profile-zero]")));
    }
    const std::vector<ContextMenuEntry> entries = contextMenuEntries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const ContextMenuEntry& e) { return e.key == QStringLiteral("add_to_kvo_and_open"); }));

    EXPECT_TRUE(SystemContextMenus::unregisterMenus());
    for (const ContextMenuEntry& entry : contextMenuEntries()) {
        for (const QString& file : contextMenuEntryFiles(entry.key)) EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_F(SystemContextMenusTest, AChosenEntryReachesTheRunningProgram) {
    // With no receiver listening yet, the sender gets an error back.
    EXPECT_FALSE(deliverContextMenuEntry(QStringLiteral("add_to_kvo"), QStringLiteral("/tmp/a")).ok());

    ContextMenuReceiver receiver;
    ASSERT_TRUE(receiver.listen().ok());
    EXPECT_TRUE(contextMenuSocketPath().startsWith(runtime_));
    std::vector<std::pair<QString, QString>> chosen;
    QObject::connect(&receiver, &ContextMenuReceiver::entryChosen,
                     [&chosen](const QString& key, const QString& path) { chosen.emplace_back(key, path); });

    // The sending side blocks; it runs in a helper thread of the test.
    Status delivered = Error{QStringLiteral("not run")};
    std::thread sender([&delivered] {
        delivered = deliverContextMenuEntry(QStringLiteral("add_to_kvo_and_open"), QStringLiteral("/home/a b/\"q\".txt"));
    });
    // The loop has to run before join(): the receiver works in this thread, and a join first would
    // stop it from handling what the sender waits for.
    EXPECT_TRUE(test::processEventsUntil([&chosen] { return chosen.size() == 1; }));
    // The helper thread writes the status, so it may be read only after the join. It starts as an
    // error, so a good status proves that the delivery ran.
    sender.join();
    EXPECT_TRUE(delivered.ok());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].first, QStringLiteral("add_to_kvo_and_open"));
    // The space and the quotes arrive unchanged, so the path needs no quoting by the sender.
    EXPECT_EQ(chosen[0].second, QStringLiteral("/home/a b/\"q\".txt"));
}

}  // namespace
}  // namespace qm
