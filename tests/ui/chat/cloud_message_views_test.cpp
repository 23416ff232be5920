/*
 * Checks the menu, the rows and the message widget of cloud file messages against stored records.
 * A test builds file data, storeFileMessage writes the message and, if asked, a state row per
 * file, and a widget or menu handler made from these is then clicked or queried. What the views
 * ask of the program lands in the fixture's hooks, such as toasts_ and copied_, while lasting
 * effects are read back from store_, files_ and the disk. Storing and deleting finish later than
 * the call, so await, settle or processEventsUntil comes before the expectation.
 */
#include "file_helper_fixture.h"

#include "card_screenshots.h"
#include "core/i18n/translations.h"
#include "core/lan/conversation_key.h"
#include "support/accessibility_check.h"
#include "support/locale_fit.h"
#include "ui/chat/cloud_file_menu_handler.h"
#include "ui/chat/im_custom_message_widget.h"
#include "ui/chat/conversation_gallery.h"
#include "ui/chat/im_file_item_widget.h"
#include "ui/preview/text_tile_preview_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Adds builders whose ids agree with each other: a message is looked up by its conversation key
// and msgId, the state of a file by its fileId.
class CloudMessageViewsTest : public CloudViewsTest {
protected:
    // A file of a message, written to disk when `onDisk`.
    MsgFileData fileOf(const QString& msgId, const QString& name, qint64 type, bool onDisk) {
        // The id comes from the name alone: "a1.bin" gives "file-a1.bin" in whichever message it
        // is. Files that need states of their own therefore need different names. The path is set
        // even when nothing is written, which makes a record of a file that is not there.
        MsgFileData file;
        file.fileId = QStringLiteral("file-") + name;
        file.msgId = msgId;
        file.fileName = name;
        file.fileType = type;
        // Matches the five bytes of "12345" written below.
        file.fileSize = 5;
        file.fileLocalPath = homePath() + u'/' + name;
        if (onDisk) {
            QFile out(*file.fileLocalPath);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("12345");
        }
        return file;
    }
    // A file this device received into its save folder, written to disk.
    MsgFileData receivedFileOf(const QString& msgId, const QString& name) {
        EXPECT_TRUE(QDir().mkpath(saveDir()));
        // Passing false keeps fileOf from writing a copy under homePath(); the path is then moved
        // to the save folder and the file written there.
        MsgFileData file = fileOf(msgId, name, 400, false);
        file.fileLocalPath = saveDir() + u'/' + name;
        // Marks the file as received, which also makes storeFileMessage enter its row as a
        // download instead of an upload.
        file.isUpload = false;
        QFile out(*file.fileLocalPath);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("12345");
        return file;
    }
    // A stored file message of `files`, with a row per file in `state`.
    LocalMsgDataTbCompanion storeFileMessage(const QString& msgId, const std::vector<MsgFileData>& list, int sourceType,
                                             std::optional<qint64> state) {
        // A sourceType of 0 is used for cloud messages and 1 for LAN records. The message is read
        // back at the end, so callers get the record as the store holds it, with its conversation
        // key.
        CloudMsgData message = files(msgId, list);
        message.sourceType = sourceType;
        const Status saved = await(store_->saveMsg(7, message, true, 1));
        EXPECT_TRUE(saved.ok()) << saved.error().message.toStdString();
        // Without a state no file row is written at all, and a view has only the message itself to
        // go by.
        if (state) {
            for (const MsgFileData& file : list) {
                // A file that does not say which way it went counts as an upload.
                const bool received = !file.isUpload.value_or(true);
                EXPECT_TRUE(await(received ? files_->saveParcelnetFileMsg(file) : files_->addPreUploadFileMsg(file)));
                // Comes after the row was added, as the state is set on a row named by its file
                // id. The error text goes with each state, kDone included.
                EXPECT_TRUE(await(files_->setFileHandleData(file.fileId, *state, QStringLiteral("failed before"))));
            }
        }
        return *store_->getMsg(message.chatSearchKey, msgId);
    }
    // Keeps the order of the entries, so comparing the result checks the sequence of the menu as
    // well as its content.
    static std::vector<std::string> labels(const std::vector<MenuEntry>& entries) {
        std::vector<std::string> out;
        for (const MenuEntry& entry : entries) out.push_back(entry.label.toStdString());
        return out;
    }
};

// Presence on disk brings the entries that use the file, such as Forward and Add to Outbox. When
// the file is missing, `remote` decides: the image with true offers "Download file", the LAN
// record with false offers only deletion and its path.
TEST_F(CloudMessageViewsTest, TheMenuFollowsThePlatformThePresenceAndTheSource) {
    struct Case {
        const char* name;
        Platform platform;
        qint64 type;
        bool onDisk;
        bool remote;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"downloaded image on desktop", Platform::MacOs, 10, true, true,
         {"Copy", "Forward to cloud drive", "Add to Outbox", "Open File Location", "Delete Message", "Copy file path"}},
        {"image before its download", Platform::MacOs, 10, false, true, {"Download file", "Delete Message", "Copy file path"}},
        {"missing file of a LAN record", Platform::Linux, 400, false, false, {"Delete Message", "Copy file path"}},
        {"video on a phone", Platform::Android, 11, true, true,
         {"Save to Gallery", "Share", "Forward to cloud drive", "Add to Outbox", "Delete Message", "Copy file path"}},
        {"pdf on a phone", Platform::Ios, 12, true, true, {"Share", "Forward to cloud drive", "Add to Outbox", "Delete Message", "Copy file path"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common_.platform = c.platform;
        // The file is named after its case, "pdf on a phone" becoming pdf_on_a_phone, so a file
        // written for one case cannot make another case's missing file appear present.
        const MsgFileData file = fileOf(QStringLiteral("message-m"), QString::fromLatin1(c.name).replace(u' ', u'_'), c.type, c.onDisk);
        const CloudFileMenuHandler handler(views_, nullptr);
        EXPECT_EQ(labels(handler.createMenuItems({file}, file, c.remote)), c.expected);
    }
}

TEST_F(CloudMessageViewsTest, LocalFilesAreDeletedOnlyWithTheMessage) {
    // Both flags are set, so if the cloud files stay it is because the delete was refused, not
    // because of the answer.
    deleteAnswer_ = DeleteResult{true, true};
    // The backend client of the fixture reaches no backend: a cloud message's delete is refused.
    const std::vector<MsgFileData> cloud = {fileOf(QStringLiteral("message-cloud"), QStringLiteral("c1.bin"), 400, true),
                                            fileOf(QStringLiteral("message-cloud"), QStringLiteral("c2.bin"), 400, true)};
    const LocalMsgDataTbCompanion cloudMessage = storeFileMessage(QStringLiteral("message-cloud"), cloud, 0, filestate::kDone);
    const CloudFileMenuHandler handler(views_, nullptr);
    // The second argument is the row the menu was opened on, the first all files of the message;
    // the last says whether the message is a cloud one.
    handler.handleDelete(cloud, cloud[0], true);
    // The refusal arrives later; without this the checks below would pass before anything had been
    // tried.
    settle();
    EXPECT_TRUE(offeredDeleteFiles_);
    EXPECT_NE(store_->getMsg(*cloudMessage.chatSearchKey, QStringLiteral("message-cloud")), nullptr);
    EXPECT_TRUE(cloud[0].isFileExist() && cloud[1].isFileExist()) << "the kept message still finds its files";

    // Only files this device received into its save folder go with a message.
    const std::vector<MsgFileData> lan = {receivedFileOf(QStringLiteral("message-lan"), QStringLiteral("l1.bin")),
                                          receivedFileOf(QStringLiteral("message-lan"), QStringLiteral("l2.bin"))};
    const LocalMsgDataTbCompanion lanMessage = storeFileMessage(QStringLiteral("message-lan"), lan, 1, filestate::kDone);
    handler.handleDelete(lan, lan[0], false);
    // Waits for l2.bin although the menu was opened on l1.bin. Once it is gone, the record and
    // l1.bin have to be gone as well, as the next two checks ask.
    ASSERT_TRUE(processEventsUntil([&] { return !lan[1].isFileExist(); }, 30000));
    EXPECT_EQ(store_->getMsg(*lanMessage.chatSearchKey, QStringLiteral("message-lan")), nullptr);
    EXPECT_FALSE(lan[0].isFileExist()) << "every file of the message goes, not only the row's";
}

TEST_F(CloudMessageViewsTest, CancelledDeleteKeepsEverything) {
    // An empty answer stands for a question that was dismissed.
    deleteAnswer_ = std::nullopt;
    const std::vector<MsgFileData> lan = {fileOf(QStringLiteral("message-lan"), QStringLiteral("l1.bin"), 400, true)};
    const LocalMsgDataTbCompanion message = storeFileMessage(QStringLiteral("message-lan"), lan, 1, filestate::kDone);
    CloudFileMenuHandler(views_, nullptr).handleDelete(lan, lan[0], false);
    // Nothing is meant to change, so there is no condition to wait for; pending work just gets its
    // chance to run.
    settle();
    EXPECT_NE(store_->getMsg(*message.chatSearchKey, QStringLiteral("message-lan")), nullptr);
    EXPECT_TRUE(lan[0].isFileExist());
}

TEST_F(CloudMessageViewsTest, CopyingThePathOfAFileWithoutOneCopiesNoPathQuietly) {
    MsgFileData file = fileOf(QStringLiteral("message-m"), QStringLiteral("x.bin"), 400, false);
    // fileOf sets a path in every case, so it has to be taken away for this one.
    file.fileLocalPath.reset();
    CloudFileMenuHandler(views_, nullptr).handleCopyFilePath(file);
    EXPECT_EQ(copied_, QStringList{QStringLiteral("quiet No path")});
    EXPECT_TRUE(toasts_.contains(QStringLiteral("No path")));
}

// Two failed files and one waiting for a manual download make three tasks; a finished file makes
// none and leads to a different toast.
TEST_F(CloudMessageViewsTest, DownloadAllQueuesFailedAndWaitingFilesOnly) {
    const std::vector<MsgFileData> failed = {fileOf(QStringLiteral("message-a"), QStringLiteral("a1.bin"), 400, false),
                                             fileOf(QStringLiteral("message-a"), QStringLiteral("a2.bin"), 400, false)};
    // Stored for the two failed rows it leaves. The view below is built on message-b, which lists
    // the same files, so these rows count for it too.
    storeFileMessage(QStringLiteral("message-a"), failed, 0, filestate::kFailed);
    const MsgFileData waiting = fileOf(QStringLiteral("message-a"), QStringLiteral("a3.bin"), 400, false);
    // Entered by hand because storeFileMessage gives all files of a message the same state.
    ASSERT_TRUE(await(files_->addPreUploadFileMsg(waiting)));
    ASSERT_TRUE(await(files_->setFileHandleData(waiting.fileId, filestate::kManualDownload, QString())));
    std::vector<MsgFileData> all = failed;
    all.push_back(waiting);
    CloudMsgData message = files(QStringLiteral("message-b"), all);
    ASSERT_TRUE(await(store_->saveMsg(7, message, true, 1)));
    ImCustomMessageWidget view(*store_->getMsg(message.chatSearchKey, QStringLiteral("message-b")), peer(), false, views_);
    EXPECT_EQ(view.downloadAll(), 3);
    // The toast is put together from a prefix, the number and a plural form chosen for 3.
    EXPECT_TRUE(toasts_.contains(t().general.downloadTaskAdded() + QStringLiteral("3") + t().general.downloadTasks(3)));

    const std::vector<MsgFileData> done = {fileOf(QStringLiteral("message-c"), QStringLiteral("c1.bin"), 400, true)};
    ImCustomMessageWidget finished(storeFileMessage(QStringLiteral("message-c"), done, 0, filestate::kDone), peer(), false, views_);
    EXPECT_EQ(finished.downloadAll(), 0);
    EXPECT_TRUE(toasts_.contains(t().general.noFilesToDownload()));
}

TEST_F(CloudMessageViewsTest, AFileMessageShowsTenRowsAndALanRecordNoDownloadAll) {
    std::vector<MsgFileData> eleven;
    // Runs from f0.bin to f10.bin, one file more than the ten rows a message shows, which is what
    // brings the button for viewing all.
    for (int i = 0; i < 11; ++i) eleven.push_back(fileOf(QStringLiteral("message-many"), QStringLiteral("f%1.bin").arg(i), 400, true));
    // No state is stored: the number of rows and the buttons follow from the message alone.
    ImCustomMessageWidget many(storeFileMessage(QStringLiteral("message-many"), eleven, 0, std::nullopt), peer(), false, views_);
    EXPECT_EQ(many.fileRows().size(), 10u);
    ASSERT_NE(many.viewAllButton(), nullptr);
    EXPECT_NE(many.downloadAllButton(), nullptr);
    // The sheet of all of them holds no stop of the keyboard without a name.
    many.show();
    many.viewAllButton()->click();
    // The sheet is a child of the widget, and the click returns while it is still open. A dialog
    // run in an event loop of its own would block the test at the click.
    QDialog* sheet = many.findChild<QDialog*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(processEventsUntil([sheet] { return sheet->isVisible(); }));
    EXPECT_EQ(badlyNamedControls(sheet), QStringList());
    sheet->close();

    // One file fits the rows, so there is nothing more to view; the download button is missing
    // because the source is the LAN.
    ImCustomMessageWidget lan(storeFileMessage(QStringLiteral("message-lan"), {eleven[0]}, 1, std::nullopt), peer(), false, views_);
    EXPECT_EQ(lan.downloadAllButton(), nullptr);
    EXPECT_EQ(lan.viewAllButton(), nullptr);
}

TEST_F(CloudMessageViewsTest, TheRowStateTextFollowsTheStoredRow) {
    const MsgFileData gone = fileOf(QStringLiteral("message-s"), QStringLiteral("gone.bin"), 400, false);
    const MsgFileData failedUpload = fileOf(QStringLiteral("message-s"), QStringLiteral("up.bin"), 400, true);
    // Neither a row in the store nor a file on disk: the text says that the file does not exist.
    ImFileItemWidget noRow({gone}, gone, {}, true, true, views_);
    EXPECT_EQ(noRow.subtitleText(), t().general.fileNotExistRetry());
    ASSERT_TRUE(await(files_->addPreUploadFileMsg(failedUpload)));
    ASSERT_TRUE(await(files_->setFileHandleData(failedUpload.fileId, filestate::kFailed, QStringLiteral("403"))));
    ImFileItemWidget failed({failedUpload}, failedUpload, {}, true, true, views_);
    // The stored error text ends the line, after a full-width colon.
    EXPECT_EQ(failed.subtitleText(), t().general.upload() + t().general.error() + QStringLiteral("：403"));
    // The widget made above is kept, not rebuilt, so the change in the store has to reach it by
    // itself, and by the time await returns.
    ASSERT_TRUE(await(files_->setFileHandleData(failedUpload.fileId, filestate::kRunning, QString(), 0.5)));
    EXPECT_TRUE(failed.showsProgress()) << "the row follows the store";
}

// A tapped PDF or text file of a message opens on the program's own page whatever the desktop has
// for it; a picture still opens in the gallery, other files go to the system, and a file gone from
// the disk is told.
TEST_F(CloudMessageViewsTest, PdfAndTextFilesOpenOnTheProgramsOwnPages) {
    const QString id = QStringLiteral("message-open");
    // Runs parallel to `cases`: entry i here is expected to behave as cases[i], so a file added to
    // one needs its line in the other. coded.pdf is known by its type 12, named.pdf has the
    // general type 400 and is known by its name only. With seven files, each gets a row.
    const std::vector<MsgFileData> list = {
        fileOf(id, QStringLiteral("coded.pdf"), 12, true), fileOf(id, QStringLiteral("named.pdf"), 400, true),
        fileOf(id, QStringLiteral("notes.txt"), 13, true), fileOf(id, QStringLiteral("photo.png"), 10, true),
        fileOf(id, QStringLiteral("gone.txt"), 13, false), fileOf(id, QStringLiteral("other.zip"), 400, true),
        fileOf(id, QStringLiteral("clip.mp4"), 11, true)};
    const struct Case {
        QString page;  // the pushed page's class; empty: none
        QString toast;
        QString opened;  // what went to the system
    } cases[] = {
        {QStringLiteral("qm::PDFPreviewPage"), {}, {}},
        {QStringLiteral("qm::PDFPreviewPage"), {}, {}},
        {QStringLiteral("qm::TextTilePreviewPage"), {}, {}},
        {QStringLiteral("qm::ConversationGalleryPage"), {}, {}},
        {{}, t().general.fileNotExist(), {}},
        {{}, {}, *list[5].fileLocalPath},
        {QStringLiteral("qm::VideoPreviewWidget"), {}, {}},  // a video plays on its own page
    };
    // Declared before the view, so the pages opened from it are destroyed after it.
    std::vector<std::unique_ptr<QWidget>> pushed;
    std::vector<QWidget*> barActions;
    common_.pushPage = [&](QWidget* page, const QString&, QWidget* barAction, bool) {
        pushed.emplace_back(page);
        barActions.push_back(barAction);
    };
    QStringList opened;
    common_.openFile = [&opened](QWidget*, FileType, const QString& path) { opened << path; };
    // Gives gone.txt a finished row as well, though nothing was written for it. That is the case
    // of a file deleted after its download.
    ImCustomMessageWidget view(storeFileMessage(id, list, 0, filestate::kDone), peer(), false, views_);
    ASSERT_EQ(view.fileRows().size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].fileName.toStdString());
        const Case& c = cases[i];
        // Pages pile up over the loop, so each step compares with the count before it. At gone.txt
        // four pages are there and four must remain; clip.mp4 later makes the fifth.
        const std::size_t before = pushed.size();
        toasts_.clear();
        opened.clear();
        // Enter on the row taps it.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers at once and needs no keyboard focus, so the effects of the tap can be
        // checked on the next line.
        QApplication::sendEvent(view.fileRows()[i], &enter);
        ASSERT_EQ(pushed.size(), before + (c.page.isEmpty() ? 0 : 1));
        EXPECT_EQ(toasts_, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
        if (c.page.isEmpty()) continue;
        EXPECT_EQ(QString::fromLatin1(pushed.back()->metaObject()->className()), c.page);
        // The gallery holds the pictures only, none of them shown as a bare path.
        if (auto* gallery = qobject_cast<ConversationGalleryPage*>(pushed.back().get())) {
            for (const MediaFileModel& entry : gallery->entries()) EXPECT_FALSE(entry.isVideo) << entry.path.toStdString();
        }
        if (auto* page = qobject_cast<TextTilePreviewPage*>(pushed.back().get())) {
            // The page's own copy button is what was handed over for the title bar.
            EXPECT_EQ(barActions.back(), page->copyButton());
            // The text is loaded after the page opens, so it has no value at first.
            ASSERT_TRUE(processEventsUntil([page] { return page->text().has_value(); }));
            EXPECT_EQ(*page->text(), QStringLiteral("12345"));
        }
    }
}

TEST_F(CloudMessageViewsTest, AFileDraggedOutIsTheFileOnDiskElseItsPathAsText) {
    const MsgFileData done = fileOf(QStringLiteral("message-d"), QStringLiteral("done.bin"), 400, true);
    // Only done.bin gets a row; later.bin is unknown to the store and absent from the disk.
    ASSERT_TRUE(await(files_->addPreUploadFileMsg(done)));
    ASSERT_TRUE(await(files_->setFileHandleData(done.fileId, filestate::kDone, QString())));
    const MsgFileData notYet = fileOf(QStringLiteral("message-d"), QStringLiteral("later.bin"), 400, false);
    const ImFileItemWidget onDisk({done, notYet}, done, {}, false, true, views_);
    const ImFileItemWidget notDownloaded({done, notYet}, notYet, {}, false, true, views_);

    const std::optional<DragItem> file = onDisk.dragSource()->provideDragItem();
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->name, QStringLiteral("done.bin"));
    EXPECT_EQ(file->localPath, done.fileLocalPath);
    // toMimeData hands over a new object, which the unique_ptr frees, as no drag is started that
    // would take it.
    const std::unique_ptr<QMimeData> fileData(file->toMimeData());
    EXPECT_EQ(fileData->urls(), QList<QUrl>{QUrl::fromLocalFile(*done.fileLocalPath)});

    const std::optional<DragItem> text = notDownloaded.dragSource()->provideDragItem();
    ASSERT_TRUE(text.has_value());
    // Without a local path the mime data carries no URL. A drop target then receives the path as
    // plain text instead of a link to a missing file.
    EXPECT_EQ(text->localPath, std::nullopt) << "no file reference to a file that is not there";
    const std::unique_ptr<QMimeData> textData(text->toMimeData());
    EXPECT_FALSE(textData->hasUrls());
    EXPECT_EQ(textData->text(), *notYet.fileLocalPath);
}

TEST_F(CloudMessageViewsTest, OwnMessagesAndTheResendOfAFailedText) {
    const CloudMsgData fromPeer = text(QStringLiteral("message-p"), 1, QStringLiteral("hi"), kPeer);
    const Status savedPeer = await(store_->saveMsg(7, fromPeer, true, -1));
    ASSERT_TRUE(savedPeer.ok()) << savedPeer.error().message.toStdString();
    const LocalMsgDataTbCompanion row = *store_->getMsg(fromPeer.chatSearchKey, QStringLiteral("message-p"));
    // The third argument tells whether the widget is on the all-devices page. The same record from
    // the peer is not mine with false and mine with true.
    EXPECT_FALSE(ImCustomMessageWidget(row, peer(), false, views_).isMine());
    EXPECT_TRUE(ImCustomMessageWidget(row, peer(), true, views_).isMine()) << "every message of the all-devices page";

    CloudMsgData mine = text(QStringLiteral("message-mine"), 2, QStringLiteral("hello"), kMe);
    mine.receiverDeviceId = kPeer;
    // The builder is given only the sender, so receiver and key are set here. The key puts this
    // message into the conversation that already holds the peer's, which the count of three below
    // relies on.
    mine.chatSearchKey = generateConversationKey(kPeer, kMe);
    // Stored with -1 as its last argument, this own message shows as failed and gets a retry
    // button.
    ASSERT_TRUE(await(store_->saveMsg(7, mine, true, -1)));
    ImCustomMessageWidget failed(*store_->getMsg(mine.chatSearchKey, QStringLiteral("message-mine")), peer(), false, views_);
    EXPECT_TRUE(failed.isMine());
    ASSERT_NE(failed.retryButton(), nullptr);
    EXPECT_EQ(failed.retryButton()->accessibleName(), t().general.sendFailedRetry());
    failed.retryButton()->click();
    // The result of the wait is not used: the count after settle decides. It expects the peer's
    // message, the failed one and its resend, and would also notice a second resend arriving late.
    processEventsUntil([&] { return store_->getMsgList(mine.chatSearchKey).size() >= 3; });  // stored on the database thread
    settle();
    EXPECT_EQ(store_->getMsgList(mine.chatSearchKey).size(), 3u) << "the resend is a new message; the failed one stays";
}

// Every text of a file message has its room in every locale, in the page area of the smallest
// and of the default window: a long date takes a second line rather than being cut.
TEST_F(CloudMessageViewsTest, AFileMessageFitsItsTextsInEveryLocale) {
    const LocalMsgDataTbCompanion stored = storeFileMessage(
        QStringLiteral("message-fit"),
        {fileOf(QStringLiteral("message-fit"), QStringLiteral("quarterly report of the northern branch.pdf"), 12, true)}, 0,
        filestate::kDone);
    // Builds a fresh page on each call, so its texts are made in the language in force at that
    // moment.
    const auto page = [&] {
        auto shown = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(shown.get());
        column->addWidget(new ImCustomMessageWidget(stored, peer(), false, views_, shown.get()));
        // The stretch takes the spare height, so the message keeps its own height at the top and
        // is measured as it would be in a conversation.
        column->addStretch();
        return shown;
    };
    expectTextsFitInEveryLocale({windowCase("file message", page)}, {QSize(320, 500), QSize(800, 600)});
}

// Pictures of the file cards of a cloud conversation for a person to look at: a file that came
// down, two whose download failed, English and Arabic, in the page area of the smallest and of
// the default window. Runs only when QM_SCREENSHOT_DIR names a folder.
class CloudFileCardScreenshots : public CloudMessageViewsTest {};

TEST_F(CloudFileCardScreenshots, DoneAndFailedFiles) {
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // GTEST_SKIP leaves the test here, so nothing is stored or drawn without a folder.
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    // A cloud message whose file lies in the save folder, which is how a finished download looks.
    const LocalMsgDataTbCompanion done = storeFileMessage(
        QStringLiteral("message-done"),
        {receivedFileOf(QStringLiteral("message-done"), QStringLiteral("quarterly report of the northern branch.pdf"))}, 0,
        filestate::kDone);
    // Neither file is written to disk, and both rows carry the error text that storeFileMessage
    // sets, so the cards have a reason to show.
    const LocalMsgDataTbCompanion failed = storeFileMessage(
        QStringLiteral("message-failed"),
        {fileOf(QStringLiteral("message-failed"), QStringLiteral("holiday.mp4"), 11, false),
         fileOf(QStringLiteral("message-failed"), QStringLiteral("notes.txt"), 13, false)},
        0, filestate::kFailed);
    // Each call fills the page it is given with new widgets owned by that page; the two stored
    // records are shared by all pictures.
    shootConversationCards(folder, QStringLiteral("cloud-file-card"), [&](QVBoxLayout& column, QWidget& page, int) {
        column.addWidget(new ImCustomMessageWidget(done, peer(), false, views_, &page));
        column.addWidget(new ImCustomMessageWidget(failed, peer(), false, views_, &page));
    });
}

}  // namespace
}  // namespace qm::test
