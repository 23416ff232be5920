/*
 * Drives one download worker at a time against a local HTTP server and checks where the bytes may
 * land. The fixture works in a temporary home, makes a folder inside it the current directory, and
 * turns one path into one task and one outcome. The test first feeds paths that must be refused,
 * comparing the home's file list with a snapshot and looking for requests on the server, and then
 * feeds two paths that must be saved. The refusals have to come first, because the snapshot holds
 * only while nothing has been downloaded.
 */
#include "core/cloud/im_file_handler.h"

#include "support/event_loop.h"
#include "support/hostile_names.h"
#include "support/temp_home.h"
#include "support/test_http_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <optional>

namespace qm::test {
namespace {

// One download worker handed the path a stored row names, with the save folder and the
// file-helper folder as the only places it may write.
class ImFileHandlerTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        ASSERT_TRUE(QDir().mkpath(workDir()));
        // Relative paths resolve from here, two folders below the home.
        savedCurrent_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(workDir()));
    }
    void TearDown() override {
        // The current directory belongs to the whole process, so it is put back before the base
        // class tears down.
        QDir::setCurrent(savedCurrent_);
        TempHome::TearDown();
    }

    QString saveDir() const { return homePath() + QStringLiteral("/Downloads"); }
    QString cacheDir() const { return homePath() + QStringLiteral("/cache"); }
    // The depth matters: from here "../../x.desktop" resolves to x.desktop directly in the home,
    // where filesUnderHome() would list it if it were written.
    QString workDir() const { return homePath() + QStringLiteral("/work/here"); }

    // Waits up to 10 seconds for the worker's callback. The callback writes to a local by
    // reference, so result is declared before worker and outlives it.
    CloudTransferResult download(const QString& url, const QString& path) {
        std::optional<CloudTransferResult> result;
        ImFileHandler worker(
            QStringLiteral("im-download-test"), kStorageTransferBounds,
            [this] {
                // The save folder takes a bare file name, while the cache folder also takes a name
                // with folders in it, such as 1700000000000/evil.desktop.
                return std::vector<DownloadFolder>{{saveDir(), OutsideName::single}, {cacheDir(), OutsideName::relativePath}};
            },
            {}, [&result](const CloudTransferResult& outcome) { result = outcome; });
        LocalFileMsgTbCompanion task;
        task.fileId = QStringLiteral("file-1");
        task.msgId = QStringLiteral("msg-1");
        // The length of "[Desktop Entry]", the body the server sends.
        task.fileSize = 15;
        task.getUrl = url;
        task.isUpload = false;
        task.fileLocalPath = path;
        EXPECT_TRUE(worker.addTask(task));
        EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }, 10000));
        // After a timeout the failure is already recorded, and a default result lets the caller go
        // on.
        return result.value_or(CloudTransferResult{});
    }

    // Every file below the home, links included, but the links the test planted.
    QStringList filesUnderHome() const {
        QStringList found;
        // Hidden is needed to see into folders such as .config. Folders themselves are not listed,
        // so a newly made empty one does not show here.
        QDirIterator it(homePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) found << QDir(homePath()).relativeFilePath(it.next());
        // The iterator promises no order, and the lists are compared element by element.
        found.sort();
        return found;
    }

    QString savedCurrent_;
};

TEST_F(ImFileHandlerTest, ADownloadWritesOnlyIntoItsFoldersWhateverPathItsRowNames) {
    TestHttpServer storage({}, [](const TestHttpServer::Request&) -> std::optional<TestHttpServer::Response> {
        return TestHttpServer::Response{200, "application/octet-stream", "[Desktop Entry]"};
    });
    ASSERT_TRUE(storage.listening());
    const QString outside = homePath() + QStringLiteral("/outside");
    plantLinks(saveDir(), outside);
    ASSERT_TRUE(QDir().mkpath(cacheDir()));
    // Taken after the links and the cache folder are set up, so that a difference later can come
    // only from a download.
    const QStringList before = filesUnderHome();

    struct Case {
        std::string label;
        QString path;
    };
    // Some of these need a second look. "Downloads-evil" starts with the save folder's text but is
    // another folder, so comparing prefixes is not enough. "/./x.txt" and "//x.txt" would land in
    // the save folder once cleaned, yet are refused as written. "Downloads/x.txt" resolves below
    // work/here, not below the home.
    const Case hostile[] = {
        {"tilde-autostart", QStringLiteral("~/.config/autostart/evil.desktop")},
        {"relative-parent", QStringLiteral("../../x.desktop")},
        {"absolute-autostart", homePath() + QStringLiteral("/.config/autostart/evil.desktop")},
        {"absolute-elsewhere", outside + QStringLiteral("/new.txt")},
        {"parent-of-save", saveDir() + QStringLiteral("/../.config/autostart/evil.desktop")},
        {"parent-of-cache", cacheDir() + QStringLiteral("/1/../../escape.txt")},
        {"sibling-prefix", saveDir() + QStringLiteral("-evil/x.txt")},
        {"save-subfolder", saveDir() + QStringLiteral("/.config/autostart/evil.desktop")},
        {"save-folder-itself", saveDir()},
        {"dot-in-save", saveDir() + QStringLiteral("/./x.txt")},
        {"double-slash", saveDir() + QStringLiteral("//x.txt")},
        {"through-link", saveDir() + QStringLiteral("/link-out/escape.txt")},
        {"file-link", saveDir() + QStringLiteral("/file-link")},
        {"relative-save", QStringLiteral("Downloads/x.txt")},
        {"empty", QString()},
    };
    for (const Case& c : hostile) {
        const CloudTransferResult result = download(storage.url(QStringLiteral("/object")), c.path);
        EXPECT_EQ(result.resp.code, -1) << c.label;
        EXPECT_EQ(result.resp.data, false) << c.label << ": refused before any transfer";
        EXPECT_EQ(result.savedPath, std::nullopt) << c.label;
    }
    EXPECT_TRUE(storage.requests().empty());
    EXPECT_EQ(filesUnderHome(), before);
    // An autostart folder made and left empty would be missing from the file list, so it is looked
    // for by itself.
    EXPECT_FALSE(QFileInfo::exists(homePath() + QStringLiteral("/.config/autostart")));
    QFile target(outside + QStringLiteral("/target.txt"));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    // The list compares names only; a write through a link would change this content and leave the
    // names alike.
    EXPECT_EQ(target.readAll(), "outside");

    // The paths the store works out still download, in the save folder and in a file-helper folder.
    const QString byName = saveDir() + QStringLiteral("/evil.desktop");
    // Only the cache folder exists so far, so the worker has to make the numbered folder. The name
    // evil.desktop is accepted here: the place decides, not the name.
    const QString inCache = cacheDir() + QStringLiteral("/1700000000000/evil.desktop");
    for (const QString& path : {byName, inCache}) {
        const CloudTransferResult result = download(storage.url(QStringLiteral("/object")), path);
        EXPECT_EQ(result.resp.code, 0) << path.toStdString() << result.resp.msg.toStdString();
        EXPECT_EQ(result.savedPath, std::optional<QString>(path));
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(saved.readAll(), "[Desktop Entry]");
    }
}

}  // namespace
}  // namespace qm::test
