// The pending-send list over a real database file and real folders.
#include "core/db/db_test_support.h"
#include "core/lan/pending_send_list_adapter.h"
#include "core/lan/selected_sending_files_notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>

namespace qm::test {
namespace {

QString writeFile(const QString& path, const QByteArray& content = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

std::vector<QString> namesOf(const std::vector<CrossFile>& list) {
    std::vector<QString> names;
    for (const CrossFile& entry : list) names.push_back(entry.name);
    return names;
}

class SelectedSendingFilesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        files_ = homePath() + QStringLiteral("/files");
        makeNotifier();
    }
    void makeNotifier() {
        notifier_ = std::make_unique<SelectedSendingFilesNotifier>(database(), appSupportDir());
    }
    std::vector<SelectFileTbData> rows() { return valueOf(await(SelectFileDao(database()).getList())); }
    SelectedSendingFilesNotifier& list() { return *notifier_; }
    QString file(const QString& relative, const QByteArray& content = "x") {
        return writeFile(files_ + u'/' + relative, content);
    }

    QString files_;
    std::unique_ptr<SelectedSendingFilesNotifier> notifier_;
};

TEST_F(SelectedSendingFilesTest, ReAddedFileMovesToTheFrontAndItsRowsGoTogether) {
    const QString a = file(QStringLiteral("a.jpg"), "12345");
    const QString b = file(QStringLiteral("b.pdf"));
    ASSERT_TRUE(await(list().addFilePaths({a, b})).ok());
    ASSERT_TRUE(await(list().addFilePaths({a})).ok());

    ASSERT_EQ(namesOf(list().state()), (std::vector<QString>{QStringLiteral("a.jpg"), QStringLiteral("b.pdf")}));
    const CrossFile& first = list().state().front();
    EXPECT_EQ(first.fileType, FileType::image);
    EXPECT_EQ(first.size, 5);
    EXPECT_EQ(first.path, a);
    EXPECT_EQ(first.lastModifiedMilli, QFileInfo(a).lastModified().toMSecsSinceEpoch());
    EXPECT_FALSE(first.bytes.has_value());
    EXPECT_EQ(rows().size(), 3u);

    ASSERT_TRUE(await(list().removeFile(first)).ok());
    EXPECT_EQ(namesOf(list().state()), std::vector<QString>{QStringLiteral("b.pdf")});
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows().front().filePath, b);
}

TEST_F(SelectedSendingFilesTest, EntriesWithoutPathAreNeverCollapsed) {
    const SelectedSendingFilesNotifier::Conversion<QString> inMemory = [](const QString& name) {
        CrossFile entry;
        entry.name = name;
        entry.bytes = name.toUtf8();
        return Result<CrossFile>(entry);
    };
    ASSERT_TRUE(await(list().addFiles<QString>({QStringLiteral("one"), QStringLiteral("two")}, inMemory)).ok());
    ASSERT_TRUE(await(list().addFiles<QString>({QStringLiteral("three")}, inMemory)).ok());
    EXPECT_EQ(namesOf(list().state()),
              (std::vector<QString>{QStringLiteral("three"), QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_TRUE(rows().empty());

    // Removing by position takes only that entry when it has no path.
    ASSERT_TRUE(await(list().removeAt(1)).ok());
    EXPECT_EQ(namesOf(list().state()), (std::vector<QString>{QStringLiteral("three"), QStringLiteral("two")}));
    EXPECT_FALSE(await(list().removeAt(2)).ok());
}

TEST_F(SelectedSendingFilesTest, AFailedConversionChangesNothing) {
    const QString a = file(QStringLiteral("a.txt"));
    ASSERT_TRUE(await(list().addFilePaths({a})).ok());
    const Status failed = await(list().addFilePaths({file(QStringLiteral("b.txt")), files_ + QStringLiteral("/gone")}));
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().message.contains(QStringLiteral("/gone"))) << failed.error().message.toStdString();
    EXPECT_EQ(namesOf(list().state()), std::vector<QString>{QStringLiteral("a.txt")});
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(SelectedSendingFilesTest, FolderTreeIsAddedWithItsFolderPrefix) {
    file(QStringLiteral("P/a.jpg"));
    file(QStringLiteral("P/t/b.mov"));
    QDir().mkpath(files_ + QStringLiteral("/Empty"));

    const Result<int> added = await(list().addDirectory(files_ + QStringLiteral("/P")));
    ASSERT_TRUE(added.ok()) << added.error().message.toStdString();
    EXPECT_EQ(added.value(), 2);
    ASSERT_EQ(namesOf(list().state()), (std::vector<QString>{QStringLiteral("P/a.jpg"), QStringLiteral("P/t/b.mov")}));
    EXPECT_EQ(list().state()[0].fileType, FileType::image);
    EXPECT_EQ(list().state()[1].fileType, FileType::video);
    EXPECT_EQ(list().state()[1].path, files_ + QStringLiteral("/P/t/b.mov"));
    EXPECT_EQ(rows().size(), 2u);

    const Result<int> none = await(list().addDirectory(files_ + QStringLiteral("/Empty")));
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value(), 0);
    EXPECT_EQ(list().state().size(), 2u);

    EXPECT_FALSE(await(list().addDirectory(files_ + QStringLiteral("/missing"))).ok());
    EXPECT_EQ(list().state().size(), 2u);
}

TEST_F(SelectedSendingFilesTest, LinksAreFollowedButALinkBackUpIsNotEnteredAgain) {
    namespace fs = std::filesystem;
    file(QStringLiteral("L/sub/inner.txt"));
    const QString outside = file(QStringLiteral("outside.pdf"));
    file(QStringLiteral("Other/o.txt"));
    fs::create_directory_symlink(fs::path((files_ + QStringLiteral("/L")).toStdString()),
                                 fs::path((files_ + QStringLiteral("/L/sub/up")).toStdString()));
    fs::create_directory_symlink(fs::path((files_ + QStringLiteral("/L/sub")).toStdString()),
                                 fs::path((files_ + QStringLiteral("/L/sub/self")).toStdString()));
    fs::create_symlink(fs::path(outside.toStdString()), fs::path((files_ + QStringLiteral("/L/link.pdf")).toStdString()));
    fs::create_directory_symlink(fs::path((files_ + QStringLiteral("/Other")).toStdString()),
                                 fs::path((files_ + QStringLiteral("/L/other")).toStdString()));
    fs::create_symlink(fs::path((files_ + QStringLiteral("/nowhere")).toStdString()),
                       fs::path((files_ + QStringLiteral("/L/dangling")).toStdString()));

    const Result<int> added = await(list().addDirectory(files_ + QStringLiteral("/L")));
    ASSERT_TRUE(added.ok()) << added.error().message.toStdString();
    EXPECT_EQ(namesOf(list().state()), (std::vector<QString>{QStringLiteral("L/link.pdf"), QStringLiteral("L/other/o.txt"),
                                                            QStringLiteral("L/sub/inner.txt")}));
    EXPECT_EQ(list().state()[0].fileType, FileType::pdf);
}

TEST_F(SelectedSendingFilesTest, TypedTextsAreFilesWithTheirBytes) {
    ASSERT_TRUE(await(list().addMessage(QStringLiteral("你好"))).ok());
    ASSERT_TRUE(await(list().addMessage(QStringLiteral("你好"))).ok());
    ASSERT_EQ(list().state().size(), 2u);
    const CrossFile text = list().state().front();
    EXPECT_NE(text.name, list().state().back().name);
    EXPECT_TRUE(text.name.endsWith(QStringLiteral(".txt")));
    EXPECT_EQ(QUuid::fromString(text.name.chopped(4)).version(), QUuid::Random);
    EXPECT_EQ(text.fileType, FileType::text);
    EXPECT_EQ(text.size, 6);
    EXPECT_EQ(text.bytes, QStringLiteral("你好").toUtf8());
    ASSERT_TRUE(text.path);
    EXPECT_EQ(QFileInfo(*text.path).path(), appSupportDir());
    QFile written(*text.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QStringLiteral("你好").toUtf8());
    EXPECT_EQ(rows().size(), 2u);

    // Removing a typed text goes by its path.
    ASSERT_TRUE(await(list().removeAt(0)).ok());
    EXPECT_EQ(list().state().size(), 1u);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(SelectedSendingFilesTest, ListIsRestoredFromTheTableAfterARestart) {
    file(QStringLiteral("P/a.jpg"));
    const QString gone = file(QStringLiteral("gone.png"));
    const QString kept = file(QStringLiteral("kept.mp4"), "video");
    ASSERT_TRUE(await(list().addFilePaths({gone, kept})).ok());
    ASSERT_TRUE(await(list().addDirectory(files_ + QStringLiteral("/P"))).ok());
    ASSERT_TRUE(await(list().addMessage(QStringLiteral("note"))).ok());
    ASSERT_TRUE(QFile::remove(gone));

    notifier_.reset();
    reopen();
    makeNotifier();
    EXPECT_TRUE(list().state().empty());
    ASSERT_TRUE(await(list().initDataFromLocal()).ok());

    const std::vector<CrossFile>& restored = list().state();
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_TRUE(restored[0].name.endsWith(QStringLiteral(".txt")));
    EXPECT_EQ(restored[0].fileType, FileType::text);
    EXPECT_FALSE(restored[0].bytes.has_value());
    EXPECT_EQ(restored[1].name, QStringLiteral("a.jpg"));  // the folder prefix is not stored
    EXPECT_EQ(restored[2].name, QStringLiteral("kept.mp4"));
    EXPECT_EQ(restored[2].size, 5);
    EXPECT_EQ(rows().size(), 4u);  // the missing file's row stays

    ASSERT_TRUE(await(list().reset()).ok());
    EXPECT_TRUE(list().state().empty());
    EXPECT_TRUE(rows().empty());
    ASSERT_TRUE(await(list().reset()).ok());
}

TEST_F(SelectedSendingFilesTest, TheSharedAddingInterfaceReachesTheList) {
    LogCapture logs;
    PendingSendListAdapter adapter(list());
    file(QStringLiteral("D/d.txt"));
    adapter.addFiles({file(QStringLiteral("f.txt"))});
    ASSERT_TRUE(processEventsUntil([&] { return list().state().size() == 1; }));
    adapter.addDirectory(files_ + QStringLiteral("/D"));
    ASSERT_TRUE(processEventsUntil([&] { return list().state().size() == 2; }));
    adapter.addMessage(QStringLiteral("hello"));
    ASSERT_TRUE(processEventsUntil([&] { return list().state().size() == 3; }));
    EXPECT_EQ(list().state()[1].name, QStringLiteral("D/d.txt"));

    adapter.addFiles({files_ + QStringLiteral("/missing")});
    ASSERT_TRUE(processEventsUntil([&] {
        for (const LogRecord& record : logs.records(QStringLiteral("SelectedSendingFiles")))
            if (record.level == LogLevel::Warning && record.message == QStringLiteral("Could not add files")) return true;
        return false;
    }));
    EXPECT_EQ(list().state().size(), 3u);
}

}  // namespace
}  // namespace qm::test
