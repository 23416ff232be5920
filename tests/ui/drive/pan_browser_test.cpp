/*
 * Runs the drive's folder list and its toolbar against a live WebDAV server, and checks both what
 * the widgets show and what is left on the server. The fixture empties /browse, adds drive 1 and
 * puts the bar and the list into one window. Tests then put files on the server, open a folder and
 * click buttons in the rows or on the bar. The bar and the list are not given to each other here:
 * they share the services and the client, and a folder opened through one shows in both. Requests
 * end later, so tests wait for a listing, a toast or a row before they check.
 */
#include "drive_screens_fixture.h"

#include "core/db/db_test_support.h"
#include "core/db/pan_entity_dao.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "support/qt_print.h"
#include "support/saved_environment.h"
#include "support/stub_program.h"
#include "support/webdav_answers.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/open_file.h"
#include "ui/drive/drive_widgets.h"
#include "ui/drive/pan_manager_controller_widget.h"
#include "ui/drive/pan_manager_widget.h"
#include "ui/drive/pan_ops.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

using test::processEventsUntil;

// The minute counts within the first hour of 2024, so it must lie in 0 to 59: file("new", 30) is
// dated 00:30 and file("old", 1) 00:01. Without a minute the date stays unset, which is the
// undated case of the sort.
WebDavEntry file(const char* name, std::optional<int> minute) {
    WebDavEntry e;
    e.name = QString::fromLatin1(name);
    e.path = u'/' + e.name;
    if (minute) e.modified = QDateTime(QDate(2024, 1, 1), QTime(0, *minute));
    return e;
}

// A folder's path ends with a slash, the same form in which the shown folder is compared in the
// tests below.
WebDavEntry folder(const char* name) {
    WebDavEntry e;
    e.name = QString::fromLatin1(name);
    e.path = u'/' + e.name + u'/';
    e.isDir = true;
    return e;
}

QStringList namesOf(const std::vector<WebDavEntry>& entries) {
    QStringList names;
    for (const WebDavEntry& e : entries) names.append(e.name);
    return names;
}

// Folder names compare by character code, where capitals come before small letters, so the order
// is B, B2, a; a sort that ignores case would put a first. Among the files 00:30 comes before
// 00:01, and the undated ones follow by name whatever their place in the input.
TEST(PanFileSortTest, FoldersByCodeThenFilesNewestFirstThenUndatedByName) {
    const std::vector<WebDavEntry> sorted = PanManagerWidget::sortFiles(
        {file("z-undated", std::nullopt), file("old", 1), folder("a"), file("a-undated", std::nullopt), folder("B"),
         file("new", 30), folder("B2")});
    EXPECT_EQ(namesOf(sorted), (QStringList{QStringLiteral("B"), QStringLiteral("B2"), QStringLiteral("a"), QStringLiteral("new"),
                                            QStringLiteral("old"), QStringLiteral("a-undated"), QStringLiteral("z-undated")}));
}

// x.JPG shows that the ending is compared without regard to case, and the bare x that a name
// without an ending is refused.
TEST(SupportOpenFileTest, DesktopList) {
    for (const char* yes : {"x.log", "x.JPG", "x.zip", "x.mp4"}) EXPECT_TRUE(supportOpenFile(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"x.pdf", "x.apk", "x.txt", "x"}) EXPECT_FALSE(supportOpenFile(QString::fromLatin1(no))) << no;
}

// Holds one bar and one list for drive 1, both in the fixture's window. Tests about another drive,
// or about other services, have to go round bar_ and list_, which stay bound to what SetUp gave
// them.
class PanBrowserTest : public test::DriveScreensTest {
protected:
    void SetUp() override {
        DriveScreensTest::SetUp();
        // The server lives as long as the suite: each test starts from an empty folder.
        QDir(server_->dataPath() + QStringLiteral("/browse")).removeRecursively();
        ASSERT_TRUE(server_->makeFolder(QStringLiteral("/browse")));
        addDrives({{drive(1, QStringLiteral("digest")), true}});
        auto* column = new QVBoxLayout(window_.get());
        // Both widgets have window_ as parent, which owns them; bar_ and list_ only point to them.
        bar_ = new PanManagerControllerWidget(services(), clientOf(1), window_.get());
        list_ = new PanManagerWidget(services(), clientOf(1), window_.get());
        column->addWidget(bar_);
        column->addWidget(list_, 1);
        // The list reads the root by itself when it is made. Waiting for that here keeps this
        // first read from ending after a folder that a test opens.
        ASSERT_TRUE(shows(1, QStringLiteral("/")));
    }

    // Lists the folder once no other read of it runs, as the read that ends last decides.
    void open(const QString& path) {
        // State 1 is the one to wait out, as it stands for a read still under way.
        ASSERT_TRUE(processEventsUntil([&] { return loading_.state().state != 1; }, 30000));
        list_->listFiles(path);
        // The shown path carries a closing slash, so "/browse" is awaited as "/browse/" while "/"
        // is left as it is.
        ASSERT_TRUE(shows(1, path.endsWith(u'/') ? path : path + u'/'));
    }

    // Finds rows by object name, "folderRow" or "fileRow", anywhere below the list. Tests call
    // this again after a new listing instead of keeping row pointers from the one before.
    QList<DriveRow*> rows(const QString& name) const {
        QList<DriveRow*> found;
        found = list_->findChildren<DriveRow*>(name);
        return found;
    }

    // Looks the button up by its accessible name, which is the translated label. A null result
    // means that the row does not offer the action, and the download test uses that to see when a
    // local copy has arrived.
    static QToolButton* button(QWidget* row, const QString& name) {
        for (QToolButton* b : row->findChildren<QToolButton*>()) if (b->accessibleName() == name) return b;
        return nullptr;
    }

    // Types `name` into the open folder-name dialog and confirms it.
    PanFolderNameDialog* answerName(const QString& name) {
        // Returns null when no dialog opens. An accepted name lets the dialog close afterwards, so
        // the returned pointer is for tests that expect the name to be refused and the dialog to
        // stay.
        auto* dialog = waitFor<PanFolderNameDialog>();
        if (!dialog) return nullptr;
        dialog->field()->setText(name);
        dialog->confirmButton()->click();
        return dialog;
    }

    // Returns nothing because ASSERT_NE can only stand in a function without a return value.
    void confirmDelete(bool yes) {
        auto* dialog = waitFor<ConfirmDialog>();
        ASSERT_NE(dialog, nullptr);
        (yes ? dialog->confirmButton() : dialog->cancelButton())->click();
    }

    PanManagerControllerWidget* bar_ = nullptr;
    PanManagerWidget* list_ = nullptr;
};

TEST_F(PanBrowserTest, ListsFoldersFirstAndOpensThemFromTheirRow) {
    ASSERT_TRUE(server_->serve(QStringLiteral("/browse/inner/deep.txt"), "deep"));
    ASSERT_TRUE(server_->serve(QStringLiteral("/browse/note.txt"), "note"));
    open(QStringLiteral("/browse"));
    EXPECT_EQ(rows(QStringLiteral("folderRow")).size(), 1);
    ASSERT_EQ(rows(QStringLiteral("fileRow")).size(), 1);
    EXPECT_EQ(bar_->folderCount()->text(), QStringLiteral("1"));
    EXPECT_EQ(bar_->fileCount()->text(), QStringLiteral("1"));
    // The root counts as a crumb: /browse/ has two, and /browse/inner/ has three.
    EXPECT_EQ(bar_->breadcrumbButtons().size(), 2);
    // isVisibleTo asks whether the button itself is hidden within the bar, so the answer does not
    // depend on the window being on the screen.
    EXPECT_TRUE(bar_->deleteButton()->isVisibleTo(bar_));

    // Enter on the focused folder row opens it.
    DriveRow* inner = rows(QStringLiteral("folderRow")).front();
    inner->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the row, so the key arrives even if the window never became active.
    // sendEvent handles the event before it returns and does not take it over, which is why it can
    // live on the stack.
    QApplication::sendEvent(inner, &enter);
    ASSERT_TRUE(shows(1, QStringLiteral("/browse/inner/")));
    const QList<QPushButton*> crumbs = bar_->breadcrumbButtons();
    ASSERT_EQ(crumbs.size(), 3);
    EXPECT_EQ(crumbs[0]->text(), t().general.rootDirectory());
    crumbs[1]->click();
    EXPECT_TRUE(shows(1, QStringLiteral("/browse/")));
    // The buttons are asked for again, because the trail is a different one once the folder has
    // changed.
    bar_->breadcrumbButtons()[0]->click();
    ASSERT_TRUE(shows(1, QStringLiteral("/")));
    // The root can be neither deleted nor renamed, so both buttons are gone there.
    EXPECT_FALSE(bar_->deleteButton()->isVisibleTo(bar_));
    EXPECT_FALSE(bar_->renameButton()->isVisibleTo(bar_));
}

TEST_F(PanBrowserTest, AnEmptyFolderSaysSo) {
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/browse/empty")));
    open(QStringLiteral("/browse/empty"));
    auto* empty = list_->findChild<QLabel*>(QStringLiteral("emptyDirectory"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), t().general.noFilesInDirectory());
}

TEST_F(PanBrowserTest, CreatesAndRenamesFoldersThroughTheirDialogs) {
    open(QStringLiteral("/browse"));
    bar_->createButton()->click();
    // An empty name is refused with a toast, and the same dialog then takes the good name.
    PanFolderNameDialog* dialog = answerName(QString());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(toast(), t().general.pleaseEnterName());
    EXPECT_TRUE(dialog->isVisible());
    dialog->field()->setText(QStringLiteral("made"));
    dialog->confirmButton()->click();
    // SetUp left /browse empty, so the first folder row to appear must be the new one.
    ASSERT_TRUE(processEventsUntil([&] { return rows(QStringLiteral("folderRow")).size() == 1; }, 30000));
    EXPECT_TRUE(served(QStringLiteral("/browse/made")));

    // A listed folder is renamed in place; onto a taken name it fails and the dialog stays.
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/browse/taken")));
    // The folder was made on the server directly, which the list knows nothing about until it
    // reads again.
    open(QStringLiteral("/browse"));
    DriveRow* made = nullptr;
    for (DriveRow* row : rows(QStringLiteral("folderRow"))) if (row->accessibleName() == QStringLiteral("made")) made = row;
    ASSERT_NE(made, nullptr);
    button(made, t().general.editName())->click();
    dialog = waitFor<PanFolderNameDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("made"));
    // The dialog is already open, so this fills in the same one that the pointer above holds, and
    // that pointer can then show that it stayed.
    answerName(QStringLiteral("taken"));
    // Waits for the start of the message only, then compares the whole text, so a different
    // failure is reported by its words and not as a timeout.
    ASSERT_TRUE(processEventsUntil([] { return toast().startsWith(t().general.exception()); }, 30000)) << toast().toStdString();
    EXPECT_EQ(toast(), t().general.exception() + QStringLiteral("a file or folder of that name exists"));
    EXPECT_TRUE(dialog->isVisible());
    dialog->field()->setText(QStringLiteral("renamed"));
    dialog->confirmButton()->click();
    // The dialog closes and the folder is listed again under its new name.
    ASSERT_TRUE(processEventsUntil([&] {
        // The first row is enough to look at, as "renamed" sorts before "taken".
        const QList<DriveRow*> now = rows(QStringLiteral("folderRow"));
        return openOne<PanFolderNameDialog>() == nullptr && !now.isEmpty() &&
               now.front()->accessibleName() == QStringLiteral("renamed");
    }, 30000));
    EXPECT_TRUE(served(QStringLiteral("/browse/renamed")));
    EXPECT_FALSE(served(QStringLiteral("/browse/made")));

    // Renaming the shown folder shows its parent.
    open(QStringLiteral("/browse/renamed"));
    bar_->renameButton()->click();
    dialog = waitFor<PanFolderNameDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->field()->text(), QStringLiteral("renamed"));
    answerName(QStringLiteral("again"));
    EXPECT_TRUE(shows(1, QStringLiteral("/browse/")));
    EXPECT_TRUE(served(QStringLiteral("/browse/again")));
}

TEST_F(PanBrowserTest, AFolderNameThatWouldMakeMoreThanOneFolderIsRefusedAndTheDialogStays) {
    // Uses a folder of its own, which has to be still empty on the server at the end.
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/typed")));
    open(QStringLiteral("/typed"));
    bar_->createButton()->click();
    // Since each refusal leaves the dialog open, one dialog takes all four names in turn: a path
    // with a slash, the parent folder, a path with a backslash and a name with a line break.
    for (const QString& typed : {QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("a\\b"), QStringLiteral("line\nbreak")}) {
        PanFolderNameDialog* dialog = answerName(typed);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(toast().contains(QStringLiteral("Cannot use the name"))) << typed.toStdString() << ": " << toast().toStdString();
        EXPECT_TRUE(dialog->isVisible());
    }
    // A request sent in spite of the refusal would need time to reach the server; without this
    // wait the folder could look empty too early.
    processEventsUntil([] { return false; }, 300);
    // Read from the server's disk and not through the app, so a stale listing cannot hide a folder
    // that was made.
    EXPECT_EQ(QDir(server_->dataPath() + QStringLiteral("/typed")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

TEST_F(PanBrowserTest, DeletesOnlyAfterConfirmationByTheEntrysOwnPath) {
    // A space and a percent sign must both be encoded in a request, as in "odd%20%25name". Sent as
    // typed, "%na" would not be a valid escape, so this row shows that the path is encoded once
    // and correctly.
    ASSERT_TRUE(server_->serve(QStringLiteral("/browse/odd %name/x.txt"), "x"));
    ASSERT_TRUE(server_->serve(QStringLiteral("/browse/gone.txt"), "x"));
    open(QStringLiteral("/browse"));
    ASSERT_EQ(rows(QStringLiteral("fileRow")).size(), 1);
    button(rows(QStringLiteral("fileRow")).front(), t().general.delete_())->click();
    confirmDelete(false);
    // There is nothing to wait for when a delete is called off, so this leaves time for a wrongly
    // sent one to take effect before the file is looked for.
    processEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(served(QStringLiteral("/browse/gone.txt")));

    button(rows(QStringLiteral("fileRow")).front(), t().general.delete_())->click();
    confirmDelete(true);
    ASSERT_TRUE(processEventsUntil([] { return toast() == t().general.deleteSuccess(); }, 30000)) << toast().toStdString();
    EXPECT_FALSE(served(QStringLiteral("/browse/gone.txt")));

    button(rows(QStringLiteral("folderRow")).front(), t().general.delete_())->click();
    confirmDelete(true);
    ASSERT_TRUE(processEventsUntil([&] { return rows(QStringLiteral("folderRow")).isEmpty(); }, 30000));
    EXPECT_FALSE(served(QStringLiteral("/browse/odd %name")));
    // Only the folder in the row may go; the one that is shown stays.
    EXPECT_TRUE(served(QStringLiteral("/browse")));

    // The shown folder goes with its content and its parent is shown.
    ASSERT_TRUE(server_->serve(QStringLiteral("/browse/sub/y.txt"), "y"));
    open(QStringLiteral("/browse/sub"));
    bar_->deleteButton()->click();
    confirmDelete(true);
    EXPECT_TRUE(shows(1, QStringLiteral("/browse/")));
    EXPECT_FALSE(served(QStringLiteral("/browse/sub")));
}

TEST_F(PanBrowserTest, AForbiddenDeleteSaysTheFolderCannotBeDeleted) {
    const UserPanInfo readonly = drive(2, QStringLiteral("readonly"));
    // Added by hand in the two steps a drive needs, its record and its password, after which its
    // client may take a moment to appear. clientOf(2) is used only once that client is there.
    drives_->addUserPan(readonly);
    drives_->setPanPass(readonly.uuid, password());
    ASSERT_TRUE(processEventsUntil([&] { return drives_->getWebDavClient(readonly.uuid).has_value(); }));
    ASSERT_TRUE(server_->serve(QStringLiteral("/locked/x.txt"), "x"));
    // list_ belongs to drive 1, so the folder of drive 2 is chosen through the shared selection.
    select_->selectFolder(clientOf(2), QStringLiteral("/locked"));
    ASSERT_TRUE(shows(2, QStringLiteral("/locked/")));
    // Called directly because the bar's delete button would act on drive 1.
    deletePanFolder(services(), clientOf(2), window_.get());
    confirmDelete(true);
    ASSERT_TRUE(processEventsUntil([] { return toast() == t().general.cannotDeleteThisFolder(); }, 30000)) << toast().toStdString();
    EXPECT_TRUE(served(QStringLiteral("/locked/x.txt")));
}

// The refusal is known by its status, whatever language the server words it in.
TEST_F(PanBrowserTest, AForbiddenDeleteWordedInAnotherLanguageSaysTheFolderCannotBeDeleted) {
    // The status is 403 but the text is French, so code that looked for English words in the
    // answer would not recognise the refusal.
    test::TestHttpServer server({}, test::davAnswering({403, "text/plain", "", {}, "Interdit"}));
    ASSERT_TRUE(server.listening());
    UserPanInfo refusing = drive(9, QStringLiteral("basic"));
    // Points the drive at the stub in place of the suite's server, which is why this test has no
    // file on the server to check afterwards.
    refusing.serverUrl = server.url(QStringLiteral("/dav/"));
    drives_->addUserPan(refusing);
    drives_->setPanPass(refusing.uuid, password());
    ASSERT_TRUE(processEventsUntil([&] { return drives_->getWebDavClient(refusing.uuid).has_value(); }));
    select_->selectFolder(clientOf(9), QStringLiteral("/locked"));
    ASSERT_TRUE(shows(9, QStringLiteral("/locked/")));
    deletePanFolder(services(), clientOf(9), window_.get());
    confirmDelete(true);
    ASSERT_TRUE(processEventsUntil([] { return toast() == t().general.cannotDeleteThisFolder(); }, 30000)) << toast().toStdString();
}

// Some of the folder's contents could not be removed: the toast names them instead of a success.
TEST_F(PanBrowserTest, APartlyFailedDeleteNamesWhatWasKept) {
    ASSERT_TRUE(server_->makeStuckFolder(QStringLiteral("/browse/part")));
    open(QStringLiteral("/browse"));
    ASSERT_EQ(rows(QStringLiteral("folderRow")).size(), 1);
    button(rows(QStringLiteral("folderRow")).front(), t().general.delete_())->click();
    confirmDelete(true);
    ASSERT_TRUE(processEventsUntil([] { return toast().startsWith(t().general.exception()); }, 30000)) << toast().toStdString();
    EXPECT_TRUE(toast().contains(QStringLiteral("/browse/part/stuck"))) << toast().toStdString();
    EXPECT_TRUE(served(QStringLiteral("/browse/part/stuck/kept.txt")));
    // The server is shared by the whole suite, and the next SetUp has to be able to empty /browse
    // again.
    server_->unstick();
}

TEST_F(PanBrowserTest, DownloadsAFileThenOffersItLocally) {
    // The ending matters: .log is among those supportOpenFile accepts, while .txt is not.
    ASSERT_TRUE(server_->serve(QStringLiteral("/browse/fetch.log"), "log line"));
    open(QStringLiteral("/browse"));
    DriveRow* row = rows(QStringLiteral("fileRow")).front();
    ASSERT_NE(button(row, t().general.download()), nullptr);
    // Nothing has been downloaded yet, so there is no local file to add and the row says so.
    button(row, t().general.addToPendingFilesBox())->click();
    EXPECT_EQ(toast(), t().general.fileNotExistCannotAdd());
    button(row, t().general.download())->click();
    // The finished download lists its folder again; the row then opens the local copy.
    ASSERT_TRUE(processEventsUntil([&] {
        const QList<DriveRow*> now = rows(QStringLiteral("fileRow"));
        return !now.isEmpty() && button(now.front(), t().general.open()) != nullptr;
    }, 30000));
    row = rows(QStringLiteral("fileRow")).front();
    button(row, t().general.open())->click();
    // The fixture's services note the path they are asked to open and start no program.
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_TRUE(opened_.front().startsWith(saveDir()));
    button(row, t().general.addToPendingFilesBox())->click();
    // The pending box gets the very path that was opened, the local copy and not the path on the
    // server.
    EXPECT_EQ(pending_->files, opened_);
}

// The desktop's programs as a plain desktop without a terminal has them: the look-up names an
// editor that runs in a terminal, and the opener fails to start one.
TEST_F(PanBrowserTest, AFileTheSystemCannotOpenSaysSo) {
    ASSERT_TRUE(server_->serve(QStringLiteral("/browse/notes.log"), "line"));
    // The local copy of an earlier download.
    const QString local = saveDir() + QStringLiteral("/notes.log");
    // The file on disk and the database record together stand in for a download, so the row offers
    // Open at once. The record finds its row through the drive's id and the path on the server.
    QFile copy(local);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("line");
    copy.close();
    PanLocalEntity record;
    record.fileName = QStringLiteral("notes.log");
    record.webdavClientId = QStringLiteral("uuid-1");
    record.panPath = QStringLiteral("/browse/notes.log");
    record.localPath = local;
    // Must be stored before the folder is listed, as that is when the row is given its buttons.
    ASSERT_TRUE(test::await(PanEntityDao(database_).addRecord(record.toCompanion())).ok());

    // Held to the end of the test, because the opener runs while the last line waits for its
    // toast.
    const test::FailingSystemOpener failingOpener;

    DriveScreenServices withSystem = services();
    // The fixture's own function would only note the path; the real one has to run for the failure
    // to happen.
    withSystem.openFile = qm::openFile;
    // list_ keeps the services it was made with, so a second list is needed. open() works on list_
    // alone, hence its wait and its listing are repeated here.
    auto* list = new PanManagerWidget(withSystem, clientOf(1), window_.get());
    window_->layout()->addWidget(list);
    ASSERT_TRUE(processEventsUntil([&] { return loading_.state().state != 1; }, 30000));
    list->listFiles(QStringLiteral("/browse"));
    ASSERT_TRUE(shows(1, QStringLiteral("/browse/")));
    ASSERT_TRUE(processEventsUntil([&] { return !list->findChildren<DriveRow*>(QStringLiteral("fileRow")).isEmpty(); }, 30000));
    QToolButton* open = button(list->findChildren<DriveRow*>(QStringLiteral("fileRow")).front(), t().general.open());
    ASSERT_NE(open, nullptr);
    open->click();
    // The message sets the file name apart from the text direction around it, so the expected text
    // has to pass through isolateValue as well.
    const QString said = t().previews.openFailed(isolateValue(QStringLiteral("notes.log")));
    EXPECT_TRUE(processEventsUntil([&] { return toast() == said; }, 30000)) << toast().toStdString();
}

}  // namespace
}  // namespace qm
