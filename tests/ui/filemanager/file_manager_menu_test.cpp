// The file menu of the file manager: its entries on each system and what each one does.
#include "file_manager_fixture.h"
#include "ui/filemanager/file_manager_handler.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace qm::test {
namespace {

// Every service the handler asks for is replaced by a lambda that notes the call or answers from a
// member. A test sets logined_, drive_ or answer_, runs one action and then reads the recording
// members.
class FileManagerMenu : public FileManagerFixture {
protected:
    // Makes a new handler at each call. The lambdas read the members when they are called, so a
    // change to logined_ or drive_ counts for handlers that already exist too.
    FileManagerHandler handler() {
        FileManagerMenuServices services;
        services.files = files_.get();
        services.pendingSendList = sendList_;
        services.copyText = [this](const QString& text) { copied_ << text; };
        services.isLogined = [this] { return logined_; };
        services.openLoginPage = [this] { ++loginPages_; };
        services.firstDriveUuid = [this] { return drive_; };
        services.showPanSelectDialog = [this](QWidget*, const PanLocalEntity& record) { forwarded_.push_back(record); };
        services.showDeleteMsgAlertDialog = [this](QWidget*, const QString& text, bool withCheckBox) {
            asked_ << text;
            // Runs inside the handler's call, so each deletion in these tests also checks that the
            // question offers its check box.
            EXPECT_TRUE(withCheckBox);
            return answer_;
        };
        services.openFolder = [this](const std::optional<QString>& name, const QString& folder) {
            // A missing name is recorded as an empty string, which keeps the pair easy to compare.
            folders_.push_back({name.value_or(QString()), folder});
        };
        return FileManagerHandler(services);
    }

    // The platform is passed in and not taken from the system, so one machine can check the menus
    // of all of them.
    QStringList labels(Platform platform, const FileManagerEntry& e) {
        QStringList all;
        for (const FileMenuItem& item : handler().createMenuItems(&window_, e, platform)) all << item.label;
        return all;
    }

    std::shared_ptr<RecordingSendList> sendList_ = std::make_shared<RecordingSendList>();
    QStringList copied_;
    bool logined_ = true;
    int loginPages_ = 0;
    std::optional<QString> drive_ = QStringLiteral("drive-1");
    std::vector<PanLocalEntity> forwarded_;
    QStringList asked_;
    std::optional<DeleteResult> answer_;
    std::vector<std::pair<QString, QString>> folders_;
};

// The phone's four are the desktop's six without "Copy" and "Open File Location", in the same
// order. The lists are compared whole, so a moved entry fails as well.
TEST_F(FileManagerMenu, DesktopsGetSixEntriesPhonesFour) {
    const FileManagerEntry e = entry(QStringLiteral("a.mp4"), FileType::video);
    const QStringList desktop{QStringLiteral("Copy"), QStringLiteral("Copy file name"), QStringLiteral("Forward to cloud drive"),
                              QStringLiteral("Add to Outbox"), QStringLiteral("Open File Location"), QStringLiteral("Delete")};
    EXPECT_EQ(labels(Platform::Linux, e), desktop);
    EXPECT_EQ(labels(Platform::MacOs, e), desktop);
    EXPECT_EQ(labels(Platform::Android, e),
              (QStringList{QStringLiteral("Copy file name"), QStringLiteral("Forward to cloud drive"), QStringLiteral("Add to Outbox"),
                           QStringLiteral("Delete")}));
}

TEST_F(FileManagerMenu, CopiesTheFileAsAUriListAndTheNameEvenWhenTheFileIsGone) {
    const FileManagerEntry e = entry(QStringLiteral("copy me.txt"));
    handler().handleCopyFile(&window_, e);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(e.path)});

    // Copying the name does not touch the file, so it has to work after the removal. The name
    // arrives through the copyText service and not on the clipboard.
    QFile::remove(e.path);
    handler().handleCopy(&window_, e);
    EXPECT_EQ(copied_, QStringList{QStringLiteral("copy me.txt")});
    EXPECT_EQ(toast(), QStringLiteral("Copied!"));
}

TEST_F(FileManagerMenu, EntriesThatNeedTheFileSayWhenItIsGone) {
    const FileManagerEntry e = entry(QStringLiteral("gone.txt"));
    QFile::remove(e.path);
    // A known text is put on the clipboard first; finding it unchanged afterwards shows that the
    // failed copy wrote nothing.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    const FileManagerHandler menu = handler();
    // The actions share one handler and one entry, and the label in front names the failing one in
    // the output.
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"copy", [&] { menu.handleCopyFile(&window_, e); }},
        {"pending", [&] { menu.handleAddSendBox(&window_, e); }},
        {"folder", [&] { menu.handleOpenFolder(&window_, e); }},
    };
    for (const auto& [what, action] : actions) {
        // Without this the toast of the action before would satisfy the check. In the first round
        // there may be no toast, and deleting a null pointer does nothing.
        delete window_.findChild<QLabel*>(QStringLiteral("toast"));
        action();
        EXPECT_EQ(toast(), QStringLiteral("File missing")) << what;
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    EXPECT_TRUE(sendList_->added.isEmpty());
    EXPECT_TRUE(folders_.empty());
}

TEST_F(FileManagerMenu, AddsToThePendingListAndOpensTheFolderWithTheFileSelected) {
    const FileManagerEntry e = entry(QStringLiteral("b.bin"));
    handler().handleAddSendBox(&window_, e);
    EXPECT_EQ(sendList_->added, QStringList{e.path});
    handler().handleOpenFolder(&window_, e);
    ASSERT_EQ(folders_.size(), 1u);
    // The file's name and its folder travel separately, so that the file can be selected in the
    // folder that opens.
    EXPECT_EQ(folders_[0], std::make_pair(QStringLiteral("b.bin"), dir_.path()));
}

TEST_F(FileManagerMenu, ForwardingNeedsTheAccountAndADrive) {
    const FileManagerEntry e = entry(QStringLiteral("up.png"), FileType::image, 1234);
    // The drive is set at this point, so the missing account alone has to stop the forwarding and
    // open the login page.
    logined_ = false;
    handler().handleDirectResend(&window_, e);
    EXPECT_EQ(toast(), QStringLiteral("Sign in to forward to a cloud drive"));
    EXPECT_EQ(loginPages_, 1);

    logined_ = true;
    // Now the account is there and the drive is missing. The empty forwarded_ below covers both
    // refused attempts.
    drive_.reset();
    handler().handleDirectResend(&window_, e);
    EXPECT_EQ(toast(), QStringLiteral("You haven't set up a cloud drive"));
    EXPECT_TRUE(forwarded_.empty());

    drive_ = QStringLiteral("drive-1");
    handler().handleDirectResend(&window_, e);
    ASSERT_EQ(forwarded_.size(), 1u);
    const PanLocalEntity& record = forwarded_[0];
    // The record describes a file not uploaded yet: id 0 and no panPath. The type is passed as its
    // name, and the target is the uuid that firstDriveUuid answered.
    EXPECT_EQ(record.id, 0);
    EXPECT_EQ(record.fileName, QStringLiteral("up.png"));
    EXPECT_EQ(record.fileType, QStringLiteral("image"));
    EXPECT_EQ(record.fileSize, 1234);
    EXPECT_EQ(record.webdavClientId, QStringLiteral("drive-1"));
    EXPECT_FALSE(record.panPath.has_value());
    EXPECT_EQ(record.localPath, e.path);
}

TEST_F(FileManagerMenu, DeletingRemovesTheEntryWithOrWithoutItsFileAndRefreshes) {
    const struct Case {
        std::optional<DeleteResult> answer;
        bool removed;
        bool fileKept;
    } cases[] = {
        {std::nullopt, false, true},
        {DeleteResult{true, false}, true, true},
        {DeleteResult{true, true}, true, false},
    };
    for (const Case& c : cases) {
        // Creates the file anew in each round, which the round after a real deletion depends on.
        const FileManagerEntry e = entry(QStringLiteral("del.txt"));
        setEntries({e});
        store_->deleted.clear();
        // reads grows over all rounds, so a refresh shows as a rise above the count taken here.
        const int readsBefore = store_->reads;
        answer_ = c.answer;
        handler().handleDelete(&window_, e);
        EXPECT_EQ(asked_.back(), QStringLiteral("Delete this file?"));
        // A dismissed question has nothing to wait for, so the condition holds at once. Otherwise
        // the events run until the list has been read again after the deletion.
        ASSERT_TRUE(processEventsUntil([&] { return !c.removed || store_->reads > readsBefore; }));
        EXPECT_EQ(store_->deleted.size(), c.removed ? 1u : 0u);
        EXPECT_EQ(files_->state().entries.empty(), c.removed);
        EXPECT_EQ(QFile::exists(e.path), c.fileKept);
        if (c.removed) {
            EXPECT_EQ(toast(), QStringLiteral("Deleted!"));
        }
    }
}

}  // namespace
}  // namespace qm::test
