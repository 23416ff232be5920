/*
 * Runs the drive page, its tiles and its transfer sheets as widgets against a test WebDAV server,
 * and judges them by their texts, by the state of the notifiers and by the files that land in the
 * server's data folder. Each test registers its drives with addDrives before it builds a widget on
 * them. The services given to the widgets write into members of the fixture, which the test then
 * reads. Network results arrive through the event loop, so what depends on them is awaited with
 * processEventsUntil or shows before it is compared.
 */
#include "drive_screens_fixture.h"

#include "core/i18n/translations.h"
#include "support/accessibility_check.h"
#include "core/foundation/format_utils.h"
#include "support/qt_print.h"
#include "support/test_http_server.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/drive/pan_manager_page.h"
#include "ui/drive/pan_upload_manager_widget.h"
#include "ui/drive/user_pan_list_item.h"
#include "ui/shell/pc_ui_state.h"
#include "ui/views/elided_label.h"
#include "ui/views/toast.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace qm {
namespace {

using test::processEventsUntil;
using test::TestHttpServer;

// A WebDAV server's listing of its root holding nothing but the root itself.
std::optional<TestHttpServer::Response> emptyRoot(const TestHttpServer::Request&) {
    // Every request gets this same answer, whatever its method or path. 207 is WebDAV's
    // multi-status code, and the one response in it is a collection, so a listing succeeds and has
    // no entries below the root.
    return TestHttpServer::Response{207, "application/xml; charset=utf-8",
                                    "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/</D:href>"
                                    "<D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>"
                                    "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>"};
}

// Adds the pending box, the shared UI state and a recording delete call to the drive fixture. The
// services refer to these members by pointer or through this, so widgets built on them must be
// gone before the members are.
class PanManagerPageTest : public test::DriveScreensTest {
protected:
    // Starts from the services of the base fixture and replaces what the page tests watch. It
    // returns a new object per call, but all of them point at the same members, so two widgets of
    // one test see the same pending box and UI state.
    DriveScreenServices pageServices() {
        DriveScreenServices s = services();
        s.pendingFiles = &pendingFiles_;
        s.resetPending = [this] { pendingFiles_.setState({}); };
        // The update works on the list taken by value and returns it as the new state. std::erase
        // drops every entry equal to the file, so equal duplicates go together.
        s.removePending = [this](const CrossFile& file) {
            pendingFiles_.update([&](std::vector<CrossFile> files) {
                std::erase(files, file);
                return files;
            });
        };
        // Counts the calls instead of opening anything, so a test can tell that an empty box was
        // noticed.
        s.showNoFiles = [this](QWidget*) { ++noFilesShown_; };
        s.pcUIState = &pcUIState_;
        // The id is recorded even when the answer is a refusal. deleteAnswer_ is read at the time
        // of the call, so a test must set it before it confirms the deletion.
        s.backend.deleteUserPan = [this](qint64 id) {
            deleted_.append(id);
            return ready(deleteAnswer_);
        };
        return s;
    }

    // Writes a real file under the home folder and describes it as the pending box would hold it.
    // The file is closed when the function returns, so its content is on disk before anything
    // uploads it.
    CrossFile pendingFile(const QString& name, const QByteArray& content) {
        // Only the path on disk loses its slashes: "album/one.txt" is stored as
        // pending/album_one.txt while the entry keeps the name "album/one.txt", from which the
        // page makes the folder. Names that differ only in "/" and "_" would overwrite each other
        // here.
        const QString path = homePath() + QStringLiteral("/pending/") + QString(name).replace(u'/', u'_');
        QDir().mkpath(homePath() + QStringLiteral("/pending"));
        QFile file(path);
        // An ASSERT cannot be used in a function that returns a value, so a failed open is
        // reported and the function goes on.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        CrossFile entry;
        entry.name = name;
        entry.size = content.size();
        entry.path = path;
        return entry;
    }

    // An upload of the drive "uuid-1" from `local` to `panPath`, as the drive page makes it.
    static PanLocalEntity uploadOf(const CrossFile& local, const QString& panPath) {
        PanLocalEntity entity;
        entity.fileName = local.name;
        entity.fileSize = local.size;
        // The drive is fixed, so an upload made here belongs with clientOf(1).
        entity.webdavClientId = QStringLiteral("uuid-1");
        entity.panPath = panPath;
        entity.localPath = local.path;
        entity.timestamp = QDateTime::currentDateTime();
        return entity;
    }

    // Reads what the server holds on disk, without a request. A file that cannot be opened gives
    // "<missing>" rather than an empty array, so it is never mistaken for an empty file. Being
    // static, the function can be called from lambdas that capture nothing.
    static QByteArray servedContent(const QString& path) {
        QFile file(server_->dataPath() + path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    Notifier<std::vector<CrossFile>> pendingFiles_;
    PCUIStateNotifier pcUIState_;
    // The default value counts as success: with Resp{} the drive is removed, with Resp::failure it
    // stays.
    Resp deleteAnswer_;
    // Ids in the order in which the deletions were asked for.
    QList<qint64> deleted_;
    int noFilesShown_ = 0;
};

// Tries one page with no password, a wrong one and the right one in turn, so it also shows that a
// failed attempt leaves the page ready for the next.
TEST_F(PanManagerPageTest, UnlocksOnlyWithAPasswordTheServerTakes) {
    const UserPanInfo info = drive(1, QStringLiteral("digest"));
    // The flag tells whether the drive starts with a password stored. With false the page opens
    // locked; the tests that pass true expect it open.
    addDrives({{info, false}});
    PanManagerPage page(pageServices(), std::make_shared<const UserPanInfo>(info), window_.get());
    page.show();
    ASSERT_TRUE(page.isLocked());
    page.unlockButton()->click();
    // Compared without running the event loop: an empty field is turned down on the spot, before
    // any server is asked.
    EXPECT_EQ(toast(), QStringLiteral("Enter password"));
    page.passwordField()->setText(QStringLiteral("wrong"));
    page.unlockButton()->click();
    // Only the beginning is compared, since what follows the colon is the reason for the failure.
    ASSERT_TRUE(processEventsUntil([] { return toast().startsWith(QStringLiteral("Unlock failed: ")); }, 30000)) << toast().toStdString();
    // A refused password must not be stored, or later requests would go out with it.
    EXPECT_FALSE(drives_->getPanPass(info.uuid));
    EXPECT_TRUE(page.isLocked());
    page.passwordField()->setText(password());
    page.unlockButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !page.isLocked(); }, 30000));
    EXPECT_EQ(drives_->getPanPass(info.uuid), password());
}

// Covers an empty box, a name already taken on the server and names that carry a folder, all sent
// by the same page.
TEST_F(PanManagerPageTest, SendsThePendingBoxIntoTheShownFolderKeepingFolders) {
    // A one-2.txt left in this folder would push the upload on to the next free number, and a
    // leftover album would satisfy the waits below without any upload.
    QDir(server_->dataPath() + QStringLiteral("/docs")).removeRecursively();
    ASSERT_TRUE(server_->serve(QStringLiteral("/docs/one.txt"), "remote"));
    const UserPanInfo info = drive(1, QStringLiteral("digest"));
    addDrives({{info, true}});
    PanManagerPage page(pageServices(), std::make_shared<const UserPanInfo>(info), window_.get());
    page.show();
    ASSERT_FALSE(page.isLocked());
    // The root listing has to end first, so that it cannot arrive after the folder chosen below
    // and replace it.
    ASSERT_TRUE(shows(1, QStringLiteral("/")));
    page.send(clientOf(1));
    EXPECT_EQ(noFilesShown_, 1);

    // Two entries end in one.txt but lie in different folders. The plain one meets the served
    // /docs/one.txt and must become /docs/one-2.txt; the other goes to /docs/album/one.txt, where
    // nothing is in its way, and keeps its name.
    pendingFiles_.setState({pendingFile(QStringLiteral("one.txt"), "local one"),
                            pendingFile(QStringLiteral("album/one.txt"), "album one"),
                            pendingFile(QStringLiteral("album/two.txt"), "album two")});
    select_->selectFolder(clientOf(1), QStringLiteral("/docs"));
    // The folder is chosen as "/docs" and reported with a closing slash.
    ASSERT_TRUE(shows(1, QStringLiteral("/docs/")));
    page.sendButton()->click();
    // The box is emptied by the click itself, before the event loop has run and so before the
    // uploads have ended.
    EXPECT_TRUE(pendingFiles_.state().empty());
    // Each upload is awaited by its own content, so the order in which they finish does not
    // matter.
    ASSERT_TRUE(processEventsUntil([] { return servedContent(QStringLiteral("/docs/album/two.txt")) == "album two"; }, 30000));
    EXPECT_TRUE(processEventsUntil([] { return servedContent(QStringLiteral("/docs/one-2.txt")) == "local one"; }, 30000));
    // Looked at after the local copy has landed beside it, when an overwrite would already show.
    EXPECT_EQ(servedContent(QStringLiteral("/docs/one.txt")), "remote");
    EXPECT_TRUE(processEventsUntil([] { return servedContent(QStringLiteral("/docs/album/one.txt")) == "album one"; }, 30000));
}

// Follows one tile from its first state through opening to three deletions: cancelled, refused and
// accepted. The second drive has no password and must outlive the first.
TEST_F(PanManagerPageTest, TileShowsStateAndPathOpensAndDeletesAfterConfirmation) {
    const UserPanInfo info = drive(1, QStringLiteral("digest"));
    addDrives({{info, true}, {drive(2, QStringLiteral("basic")), false}});
    const std::vector<UserPanInfoRef> refs = drives_->drives();
    UserPanListItem tile(pageServices(), refs[0], std::nullopt, window_.get());
    UserPanListItem locked(pageServices(), refs[1], std::nullopt, window_.get());
    EXPECT_EQ(locked.stateText(), t().general.passwordNotSet());
    EXPECT_EQ(tile.pathText(), t().general.noPath());
    // Being online is known only after a request has come back, so unlike the two texts above it
    // has to be awaited.
    ASSERT_TRUE(processEventsUntil([&] { return tile.stateText() == t().general.online(); }, 30000));

    tile.open();
    EXPECT_EQ(pcUIState_.state().userPanInfo, refs[0]);
    ASSERT_TRUE(shows(1, QStringLiteral("/")));
    // The path comes from the folder the drive now shows; before the drive was opened the same
    // label said that there was none.
    EXPECT_EQ(tile.pathText(), t().general.currentPath(QStringLiteral("/")));

    // Cancelled: nothing asked of the backend; refused: the drive stays.
    tile.handleDelete();
    // handleDelete returns while the dialog is still open, which lets the test find it and press a
    // button. The backend is called only after the confirm button.
    auto* dialog = waitFor<ConfirmDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), t().general.confirmDeletePan());
    dialog->cancelButton()->click();
    EXPECT_TRUE(deleted_.isEmpty());
    // Set before the confirmation, because the fixture reads the answer when the backend is
    // called.
    deleteAnswer_ = Resp::failure(QStringLiteral("refused"));
    tile.handleDelete();
    waitFor<ConfirmDialog>()->confirmButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return deleted_.size() == 1; }));
    // This condition never holds; the call just runs the event loop for 100 ms. A drive removed in
    // spite of the refusal would then be missing from the count below.
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(drives_->drives().size(), 2u);
    deleteAnswer_ = Resp{};
    tile.handleDelete();
    waitFor<ConfirmDialog>()->confirmButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return drives_->drives().size() == 1u; }));
    // The deleted drive was the one opened above, so the shared state must let go of it too, or it
    // would go on naming a drive that no longer exists.
    EXPECT_EQ(pcUIState_.state().userPanInfo, nullptr);
    const std::unique_ptr<QMenu> menu = locked.buildMenu();
    // Stops the test here if the menu is shorter, since the two lines below index into it.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), t().general.panSettings());
    EXPECT_EQ(menu->actions()[1]->text(), t().general.deletePan());
}

// Uses a server of its own, which can be stopped and started again without touching the one the
// fixture holds.
TEST_F(PanManagerPageTest, TileTurnsUnreachableWhenARequestCannotConnectAndOnlineWhenOneSucceeds) {
    auto server = std::make_unique<TestHttpServer>(TestHttpServer::Options{}, emptyRoot);
    ASSERT_TRUE(server->listening());
    // Kept because the drive's address contains it: the second server has to listen on the same
    // port to be found.
    const quint16 port = server->port();
    UserPanInfo info = drive(1, QStringLiteral("digest"));
    info.serverUrl = server->url(QStringLiteral("/"));
    addDrives({{info, true}});
    UserPanListItem tile(pageServices(), drives_->drives().front(), std::nullopt, window_.get());
    // Compares with the text that panStateLook gives for the state, so the test depends on no
    // particular wording. It gives false if the text has not appeared within 30 seconds.
    const auto tileShows = [&](PanConnectionState state) {
        return processEventsUntil([&] { return tile.stateText() == panStateLook(state, &tile).text; }, 30000);
    };
    ASSERT_TRUE(tileShows(PanConnectionState::online)) << tile.stateText().toStdString();

    // Destroying the server stops it listening, so the next request cannot connect. Choosing the
    // folder again is what sends that request.
    server.reset();
    select_->selectFolder(clientOf(1), QStringLiteral("/"));
    EXPECT_TRUE(tileShows(PanConnectionState::failed)) << tile.stateText().toStdString();

    TestHttpServer::Options samePort;
    samePort.port = port;
    server = std::make_unique<TestHttpServer>(samePort, emptyRoot);
    ASSERT_TRUE(server->listening());
    select_->selectFolder(clientOf(1), QStringLiteral("/"));
    EXPECT_TRUE(tileShows(PanConnectionState::online)) << tile.stateText().toStdString();

    // A transfer, which its worker runs, tells the same.
    server.reset();
    // Nothing has been asked of the drive since the server went except this upload, so the change
    // of the tile can only come from the transfer.
    drives_->addSendEntry(clientOf(1), uploadOf(pendingFile(QStringLiteral("up.txt"), "up"), QStringLiteral("/up.txt")));
    EXPECT_TRUE(tileShows(PanConnectionState::failed)) << tile.stateText().toStdString();
}

// Feeds fractions straight into the notifier, without any transfer, and reads the labels of a
// sheet built afterwards.
TEST_F(PanManagerPageTest, TransferSheetShowsBytesWhileTheTotalIsUnknownAndNeverMoreThanAll) {
    addDrives({{drive(1, QStringLiteral("digest")), true}});
    // A fraction is bytes over total. With a total of -1, 20480 bytes give -20480.0, and the label
    // falls back to the size; 0.425 reads "42.5%"; 1.25, more than the whole, is held at "100.0%".
    const struct {
        double fraction;
        qint64 bytes;
        QString shown;
    } cases[] = {
        {-20480.0, 20480, asReadableFileSize(20480)},  // bytes over a total of -1: the total is unknown
        {0.425, 425, QStringLiteral("42.5%")},
        {1.25, 1250, QStringLiteral("100.0%")},
    };
    PanFileStateNotifier& states = drives_->fileStates();
    qint64 id = 100;
    for (const auto& c : cases) {
        PanFileState state;
        state.entity.id = ++id;
        state.entity.fileName = QStringLiteral("file %1").arg(id);
        state.entity.webdavClientId = QStringLiteral("uuid-1");
        // The record must exist before its progress is set, since setFilePercent finds it by its
        // key. The growing id (101, 102, 103) keeps the three records apart.
        states.addNewFile(state);
        states.setFilePercent(state.key(), c.fraction, c.bytes);
    }
    PanUploadManagerWidget sheet(pageServices(), clientOf(1), SelectSegmentInfo::upload, window_.get());
    const QList<QLabel*> shown = sheet.findChildren<QLabel*>(QStringLiteral("transferPercent"));
    // An ASSERT, because the loop below indexes the labels by the number of cases.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Newest first.
        EXPECT_EQ(shown[static_cast<qsizetype>(std::size(cases) - 1 - i)]->text(), cases[i].shown) << i;
    }
}

// The server's own words, "Verboten", are given in both the response and the error, yet the row
// must show the fixed text for a 403.
TEST_F(PanManagerPageTest, AFailedTransferSaysWhyByItsErrorsKindHoweverTheServerWordedIt) {
    addDrives({{drive(1, QStringLiteral("digest")), true}});
    PanFileStateNotifier& states = drives_->fileStates();
    PanFileState state;
    state.entity.id = 7;
    state.entity.fileName = QStringLiteral("report.txt");
    state.entity.webdavClientId = QStringLiteral("uuid-1");
    states.addNewFile(state);
    states.setFileResult(state.key(), PanResp{-1, QStringLiteral("Verboten"), true},
                         Error{QStringLiteral("Verboten"), ErrorKind::httpStatus, 403});
    PanUploadManagerWidget sheet(pageServices(), clientOf(1), SelectSegmentInfo::upload, window_.get());
    auto* failure = sheet.findChild<QLabel*>(QStringLiteral("transferFailure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), QStringLiteral("the server does not allow this"));

    // Going again forgets why it failed.
    states.restartFile(state.key());
    EXPECT_FALSE(states.getPanFileState(state.key())->failure.has_value());
}

TEST_F(PanManagerPageTest, TheSendBoxNamesEachPendingFile) {
    const UserPanInfo info = drive(1, QStringLiteral("digest"));
    addDrives({{info, true}});
    pendingFiles_.setState({pendingFile(QStringLiteral("a.txt"), "a"),
                            pendingFile(QStringLiteral("a rather long name of the quarterly report.txt"), "b")});
    PanManagerPage page(pageServices(), std::make_shared<const UserPanInfo>(info), window_.get());
    // The width is part of the test: the page must be too narrow for the second name, so that it
    // is cut.
    page.resize(400, 500);
    page.show();
    ASSERT_FALSE(page.isLocked());
    const QList<ElidedLabel*> names = page.findChildren<ElidedLabel*>(QStringLiteral("pendingName"));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0]->shownText(), QStringLiteral("a.txt"));
    // text() keeps the whole name; only shownText() is shortened.
    EXPECT_EQ(names[1]->text(), QStringLiteral("a rather long name of the quarterly report.txt"));
    // Cut in the middle, so that its end stays.
    EXPECT_TRUE(names[1]->shownText().endsWith(QStringLiteral(".txt"))) << names[1]->shownText().toStdString();
    // U+2026 is the ellipsis. Without this check the one above would also pass for a name that was
    // not cut at all.
    EXPECT_TRUE(names[1]->shownText().contains(QChar(0x2026))) << names[1]->shownText().toStdString();
    for (ElidedLabel* name : names) EXPECT_TRUE(name->isVisible());
}

TEST_F(PanManagerPageTest, TransferSheetListsThisDrivesKindNewestFirstAndCancelsTheRunningOne) {
    QDir(server_->dataPath() + QStringLiteral("/slowdocs")).removeRecursively();
    ASSERT_TRUE(server_->serve(QStringLiteral("/slowdocs/big.bin"), QByteArray(4 * 1024 * 1024, 'b')));
    ASSERT_TRUE(server_->serve(QStringLiteral("/slowdocs/small.txt"), "s"));
    addDrives({{drive(1, QStringLiteral("slow")), true}, {drive(2, QStringLiteral("digest")), true}});
    const WebDavClient slow = clientOf(1);
    // Makes the entry that a folder listing would give, so a download can start without listing
    // the folder first.
    const auto listed = [](const QString& name, qint64 size) {
        WebDavEntry entry;
        entry.name = name;
        entry.path = QStringLiteral("/slowdocs/") + name;
        entry.size = size;
        return entry;
    };
    // The server sends the big file slowly, so it is still running when it is cancelled.
    drives_->addDownloadEntry(slow, listed(QStringLiteral("big.bin"), 4 * 1024 * 1024));
    drives_->addDownloadEntry(slow, listed(QStringLiteral("small.txt"), 1));
    // The same file from the other drive: it must be counted among all the records but stay out of
    // the first drive's sheet.
    drives_->addDownloadEntry(clientOf(2), listed(QStringLiteral("small.txt"), 1));
    ASSERT_TRUE(processEventsUntil([&] { return drives_->fileStates().state().entries->size() == 3; }));
    PanUploadManagerWidget sheet(pageServices(), slow, SelectSegmentInfo::download, window_.get());
    // These references are taken once and read until the end. The wait on shown[1]->percent below
    // counts on progress being visible through them.
    const std::vector<PanFileStateRef> shown = sheet.shownTransfers();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->entity.fileName, QStringLiteral("small.txt"));
    EXPECT_EQ(shown[1]->entity.fileName, QStringLiteral("big.bin"));
    PanUploadManagerWidget uploads(pageServices(), slow, SelectSegmentInfo::upload, window_.get());
    EXPECT_TRUE(uploads.shownTransfers().empty());

    ASSERT_TRUE(processEventsUntil([&] { return sheet.statusOf(*shown[1]).running; }, 30000));
    EXPECT_EQ(sheet.statusOf(*shown[1]).text, QStringLiteral("Downloading"));
    // The small file of the same drive has no status yet while the big one is running.
    EXPECT_TRUE(sheet.statusOf(*shown[0]).text.isEmpty());
    // The button may appear before any byte has arrived, so both are awaited: the cancel is meant
    // to hit a transfer already under way.
    ASSERT_TRUE(processEventsUntil([&] {
        return shown[1]->percent > 0 && sheet.findChild<QToolButton*>(QStringLiteral("cancelTransfer")) != nullptr;
    }, 30000));
    sheet.findChild<QToolButton*>(QStringLiteral("cancelTransfer"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return sheet.statusOf(*shown[1]).text == QStringLiteral("Canceled"); }, 30000))
        << sheet.statusOf(*shown[1]).text.toStdString();
    // Cancelling one download must not stop those behind it on the same drive.
    EXPECT_TRUE(processEventsUntil([&] { return sheet.statusOf(*shown[0]).text == QStringLiteral("Completed"); }, 30000));
}

// The upload first fails on a missing folder, then succeeds from the same row once the folder
// exists.
TEST_F(PanManagerPageTest, FailedUploadSaysWhyOverItsSheetAndGoesAgainOnRetry) {
    QDir(server_->dataPath() + QStringLiteral("/later")).removeRecursively();
    addDrives({{drive(1, QStringLiteral("digest")), true}});
    // Sends the toasts of the transfers to the topmost window, which here is the open sheet.
    drives_->setShowToast([this](const QString& text) { showToastOnTop(window_.get(), text); });
    QDialog* sheet = showPanUploadManagerDialog(window_.get(), pageServices(), clientOf(1), SelectSegmentInfo::upload);
    auto* uploads = sheet->findChild<PanUploadManagerWidget*>();
    ASSERT_NE(uploads, nullptr);
    // The folder it goes into is not there yet: the server refuses the file (409).
    const PanLocalEntity entity = uploadOf(pendingFile(QStringLiteral("report.txt"), QByteArray(300000, 'r')),
                                           QStringLiteral("/later/report.txt"));
    drives_->addSendEntry(clientOf(1), entity);
    ASSERT_TRUE(processEventsUntil([&] {
        const std::vector<PanFileStateRef> shown = uploads->shownTransfers();
        return shown.size() == 1 && uploads->statusOf(*shown[0]).text == QStringLiteral("Failed");
    }, 30000));
    const QString why = QStringLiteral("it conflicts with what is on the server, for example a missing folder");
    // Direct children only, so the label must belong to the sheet itself and not to something
    // inside it.
    auto* toastLabel = sheet->findChild<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(toastLabel, nullptr) << "the toast is not over the open sheet: " << toast().toStdString();
    EXPECT_EQ(toastLabel->text(), QStringLiteral("Transfer error: ") + why);

    // The row says why instead of a full bar, and offers the upload again.
    ASSERT_TRUE(processEventsUntil([&] { return uploads->findChild<QToolButton*>(QStringLiteral("retryTransfer")) != nullptr; }));
    auto* failure = uploads->findChild<QLabel*>(QStringLiteral("transferFailure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), why);
    // A failed row has the reason in place of the percentage.
    EXPECT_EQ(uploads->findChild<QLabel*>(QStringLiteral("transferPercent")), nullptr);
    auto* retry = uploads->findChild<QToolButton*>(QStringLiteral("retryTransfer"));
    EXPECT_EQ(retry->accessibleName(), QStringLiteral("Retry"));
    EXPECT_EQ(uploads->findChild<QToolButton*>(QStringLiteral("cancelTransfer")), nullptr);

    // Removes the cause of the refusal, so the same upload can now succeed unchanged.
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/later")));
    retry->click();
    // The record is fetched anew on each turn, so the check does not rest on a reference taken
    // before the retry.
    ASSERT_TRUE(processEventsUntil([&] { return uploads->statusOf(*uploads->shownTransfers()[0]).text == QStringLiteral("Completed"); },
                                   30000))
        << (uploads->shownTransfers()[0]->result ? uploads->shownTransfers()[0]->result->msg.toStdString() : std::string());
    EXPECT_EQ(uploads->shownTransfers().size(), 1u) << "a retry keeps its record";
    EXPECT_EQ(servedContent(QStringLiteral("/later/report.txt")), QByteArray(300000, 'r'));
    EXPECT_TRUE(processEventsUntil([&] { return uploads->findChild<QToolButton*>(QStringLiteral("retryTransfer")) == nullptr; }));
    EXPECT_FALSE(drives_->retryUpload(uploads->shownTransfers()[0]->key())) << "a finished upload is not sent again";
}

// The role and name a screen reader gives each drive row and tile, and the names of all controls.
TEST_F(PanManagerPageTest, ScreenReadersSeeTilesAndFolderRowsAsButtonsFileRowsAsListItemsAndEveryControlNamed) {
    QDir(server_->dataPath() + QStringLiteral("/spoken")).removeRecursively();
    ASSERT_TRUE(server_->serve(QStringLiteral("/spoken/inner/deep.txt"), "deep"));
    ASSERT_TRUE(server_->serve(QStringLiteral("/spoken/my note.txt"), "note"));
    const UserPanInfo info = drive(1, QStringLiteral("digest"));
    addDrives({{info, true}});
    // Gives the page a row in its send box, so the check of all controls at the end covers that
    // row as well.
    pendingFiles_.setState({pendingFile(QStringLiteral("queued.txt"), "queued")});

    UserPanListItem tile(pageServices(), drives_->drives()[0], std::nullopt, window_.get());
    tile.show();
    QAccessibleInterface* seenTile = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_NE(seenTile, nullptr);
    EXPECT_EQ(seenTile->role(), QAccessible::Button);
    EXPECT_EQ(seenTile->text(QAccessible::Name), tile.accessibleName());
    ASSERT_NE(seenTile->actionInterface(), nullptr);
    // Only the first action is compared; others may follow it, such as the menu action looked for
    // next.
    EXPECT_EQ(seenTile->actionInterface()->actionNames().mid(0, 1), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_TRUE(seenTile->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

    PanManagerPage page(pageServices(), std::make_shared<const UserPanInfo>(info), window_.get());
    page.resize(400, 700);
    page.show();
    ASSERT_FALSE(page.isLocked());
    ASSERT_TRUE(shows(1, QStringLiteral("/")));
    select_->selectFolder(clientOf(1), QStringLiteral("/spoken"));
    ASSERT_TRUE(shows(1, QStringLiteral("/spoken/")));
    ASSERT_TRUE(processEventsUntil([&page] { return page.findChild<QWidget*>(QStringLiteral("fileRow")) != nullptr; }, 30000));
    // Runs the event loop a little longer, so that work queued by the new listing is done before
    // the rows are looked up.
    test::processEventsUntil([] { return false; }, 50);
    // A folder row is pressed to open it and so counts as a button, while a file row is an item of
    // the list.
    const struct {
        const char* objectName;
        QAccessible::Role role;
        QString name;
    } rows[] = {{"folderRow", QAccessible::Button, QStringLiteral("inner")},
                {"fileRow", QAccessible::ListItem, QStringLiteral("my note.txt")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.objectName);
        auto* widget = page.findChild<QWidget*>(QString::fromLatin1(row.objectName));
        ASSERT_NE(widget, nullptr);
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(widget);
        EXPECT_EQ(seen->role(), row.role);
        EXPECT_EQ(seen->text(QAccessible::Name), row.name);
    }
    // The helper returns the offending controls, so a failure prints which they are.
    EXPECT_EQ(test::badlyNamedControls(&page), QStringList());
}

}  // namespace
}  // namespace qm
