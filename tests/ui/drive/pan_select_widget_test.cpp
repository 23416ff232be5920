/*
 * Opens the forward picker over a window, chooses a drive and a folder in it, and checks where the
 * forwarded file lands on the test server, or that it is refused. Most tests register their
 * drives, write a local file with pendingFile and hand it to openPicker, which returns once a
 * drive is chosen or there is none to choose. A listing has to be awaited with shows before the
 * next step, because forwarding goes into the folder shown at that moment.
 */
#include "drive_screens_fixture.h"

#include "core/i18n/translations.h"
#include "support/accessibility_check.h"
#include "support/hostile_names.h"
#include "support/qt_print.h"
#include "ui/drive/pan_manager_widget.h"
#include "ui/drive/pan_select_widget.h"
#include "ui/drive/pan_upload_manager_widget.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QToolButton>

#include <map>

namespace qm {
namespace {

using test::processEventsUntil;

// Makes the picker from the plain services of the base fixture, since these tests need no pending
// box or backend of their own.
class PanSelectWidgetTest : public test::DriveScreensTest {
protected:
    // The pending upload as the file menus make it: for the first drive, no destination yet.
    PanLocalEntity pendingFile(const QString& name, const QByteArray& content) {
        // The name is used as it is, so it must be a plain file name. A second call with the same
        // name overwrites the first file, as the loop over the hostile names does with local.txt.
        const QString path = homePath() + u'/' + name;
        QFile local(path);
        EXPECT_TRUE(local.open(QIODevice::WriteOnly));
        local.write(content);
        PanLocalEntity entity;
        entity.fileName = name;
        entity.fileType = QStringLiteral("text");
        entity.fileSize = content.size();
        entity.webdavClientId = QStringLiteral("uuid-1");
        entity.localPath = path;
        entity.timestamp = QDateTime::currentDateTime();
        return entity;
    }

    // The wait also ends when the sheet holds no picker or there are no drives, so neither case
    // runs into the timeout. The result can be null, and callers check it first.
    PanSelectWidget* openPicker(const PanLocalEntity& pending) {
        QDialog* sheet = showPanSelectDialog(window_.get(), services(), pending);
        auto* picker = sheet->findChild<PanSelectWidget*>();
        // The first drive is chosen once the picker is shown, through the event loop.
        processEventsUntil([&] { return !picker || picker->chosen() || drives_->state().entries.empty(); });
        return picker;
    }

    // Polls the server's data folder until the whole content matches, so a file that is only half
    // written counts as not there yet. It gives false after 30 seconds.
    bool uploaded(const QString& path, const QByteArray& content) {
        return processEventsUntil([&] {
            QFile file(server_->dataPath() + path);
            return file.open(QIODevice::ReadOnly) && file.readAll() == content;
        }, 30000);
    }
};

// The forward picker and the transfer sheets: every stop of the keyboard is named in the
// window's language, and the frame around the drive tiles is no stop of its own.
TEST_F(PanSelectWidgetTest, ThePickerAndTheTransferSheetsHoldNoUnnamedStop) {
    addDrives({{drive(1, QStringLiteral("digest")), true}, {drive(2, QStringLiteral("basic")), true}});
    PanSelectWidget* picker = openPicker(pendingFile(QStringLiteral("report.txt"), "newer"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(shows(1, QStringLiteral("/")));
    // The names are checked from the dialog down, so controls around the picker count too.
    QWidget* sheet = picker->window();
    ASSERT_TRUE(processEventsUntil([sheet] { return sheet->isVisible(); }));
    EXPECT_EQ(test::badlyNamedControls(sheet), QStringList());
    EXPECT_EQ(test::unnamedKeyboardStops(sheet), QStringList());
    sheet->close();
    for (const SelectSegmentInfo kind : {SelectSegmentInfo::upload, SelectSegmentInfo::download}) {
        QDialog* transfers = showPanUploadManagerDialog(window_.get(), services(), clientOf(1), kind);
        ASSERT_TRUE(processEventsUntil([transfers] { return transfers->isVisible(); }));
        EXPECT_EQ(test::badlyNamedControls(transfers), QStringList());
        EXPECT_EQ(test::unnamedKeyboardStops(transfers), QStringList());
        transfers->close();
    }
}

// With report.txt already in the folder, the first forward becomes report-2.txt and the second
// report-3.txt, and the older file keeps its content.
TEST_F(PanSelectWidgetTest, ForwardsIntoTheShownFolderOfTheFirstDriveWithoutReplacing) {
    ASSERT_TRUE(server_->serve(QStringLiteral("/fwd/report.txt"), "older"));
    addDrives({{drive(1, QStringLiteral("digest")), true}, {drive(2, QStringLiteral("basic")), true}});
    PanSelectWidget* picker = openPicker(pendingFile(QStringLiteral("report.txt"), "newer"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->chosen());
    EXPECT_EQ(picker->chosen()->data->uuid, QStringLiteral("uuid-1"));
    ASSERT_EQ(picker->tiles().size(), 2);
    EXPECT_TRUE(picker->tiles()[0]->isChecked());
    // Both drives are of one type: their tiles read their own names.
    EXPECT_EQ(picker->tiles()[0]->text(), QStringLiteral("drive 1"));
    EXPECT_EQ(picker->tiles()[1]->text(), QStringLiteral("drive 2"));
    ASSERT_TRUE(shows(1, QStringLiteral("/")));

    // Walk into the folder through the picker's own file list, then forward twice.
    auto* list = picker->findChild<PanManagerWidget*>();
    ASSERT_NE(list, nullptr);
    // Goes through the list inside the picker, as a user would, so the test also shows that the
    // picker forwards to where its list has been taken.
    list->listFiles(QStringLiteral("/fwd"));
    ASSERT_TRUE(shows(1, QStringLiteral("/fwd/")));
    picker->forwardButton()->click();
    ASSERT_TRUE(uploaded(QStringLiteral("/fwd/report-2.txt"), "newer"));
    EXPECT_EQ(toast(), QStringLiteral("Forwarded"));
    // Waits until the folder is shown again after the upload, so the second click has a settled
    // destination.
    ASSERT_TRUE(shows(1, QStringLiteral("/fwd/")));
    picker->forwardButton()->click();
    ASSERT_TRUE(uploaded(QStringLiteral("/fwd/report-3.txt"), "newer"));
    EXPECT_TRUE(uploaded(QStringLiteral("/fwd/report.txt"), "older"));
    // Forwarding leaves the picker open, which is what makes a second forward possible.
    EXPECT_TRUE(picker->isVisible());
}

// Each name is forwarded through a new picker into the same folder, and at the end that folder
// must hold exactly the expected files.
TEST_F(PanSelectWidgetTest, AForwardedNameFromAnotherDeviceLandsInTheShownFolderOrIsRefused) {
    ASSERT_TRUE(server_->serve(QStringLiteral("/hostile/.keep"), ""));
    addDrives({{drive(1, QStringLiteral("basic")), true}});
    // The folder the next picker is expected to start in: the root at first, then "/hostile/",
    // because the drive keeps the folder shown last.
    QString shown = QStringLiteral("/");
    // What follows the sender's folders names the file; nothing else of the name counts.
    const std::map<std::string, QString> lands{
        {"parent", QStringLiteral("escape.txt")},        {"parent-inside", QStringLiteral("escape-2.txt")},
        {"backslash-parent", QStringLiteral("escape-3.txt")}, {"absolute", QStringLiteral("passwd")},
        {"deep", QStringLiteral("f.txt")},                {"through-link", QStringLiteral("escape-4.txt")},
        // Links lie on this device, not on the drive: there these are plain names.
        {"file-link", QStringLiteral("file-link")},       {"folder-link", QStringLiteral("link-out")},
    };
    // The order of the names matters: four of them end as escape.txt, so the later ones get the
    // next free numbers, from escape-2.txt to escape-4.txt.
    for (const test::HostileName& hostile : test::hostileNames()) {
        PanLocalEntity pending = pendingFile(QStringLiteral("local.txt"), "forwarded");
        // Only the stated name is hostile; the content still comes from local.txt.
        pending.fileName = hostile.name;
        PanSelectWidget* picker = openPicker(pending);
        ASSERT_NE(picker, nullptr);
        // The listing the picker starts with ends before the folder is walked into.
        ASSERT_TRUE(shows(1, shown)) << hostile.label;
        picker->findChild<PanManagerWidget*>()->listFiles(QStringLiteral("/hostile"));
        ASSERT_TRUE(shows(1, QStringLiteral("/hostile/"))) << hostile.label;
        shown = QStringLiteral("/hostile/");
        picker->forwardButton()->click();
        // A label missing from the map stands for a name that must be refused with a toast.
        if (const auto found = lands.find(hostile.label); found != lands.end()) {
            EXPECT_TRUE(uploaded(QStringLiteral("/hostile/") + found->second, "forwarded")) << hostile.label;
        } else {
            EXPECT_TRUE(processEventsUntil([] { return toast().contains(QStringLiteral("Cannot use the name")); })) << hostile.label;
        }
        picker->window()->close();
    }
    // No name may have made a folder here: the folders in front of the last part are dropped, not
    // created.
    EXPECT_EQ(QDir(server_->dataPath() + QStringLiteral("/hostile")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
    QStringList expected;
    for (const auto& [label, name] : lands) expected << name;
    // The map is ordered by label, while the listing below is ordered by file name.
    expected.sort();
    const QDir folder(server_->dataPath() + QStringLiteral("/hostile"));
    // The .keep file is not listed, since QDir leaves out hidden files unless asked for them.
    EXPECT_TRUE(processEventsUntil([&] { return folder.entryList(QDir::Files, QDir::Name) == expected; }, 10000))
        << folder.entryList(QDir::Files, QDir::Name).join(u' ').toStdString();
}

TEST_F(PanSelectWidgetTest, ADriveWithoutPasswordCannotBeBrowsedOrForwardedTo) {
    addDrives({{drive(1, QStringLiteral("digest")), true}, {drive(2, QStringLiteral("basic")), false}});
    PanSelectWidget* picker = openPicker(pendingFile(QStringLiteral("x.txt"), "x"));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->tiles().size(), 2);
    picker->tiles()[1]->click();
    // The choice moves to the second drive although it cannot be opened; the refusal comes only
    // with the forward.
    EXPECT_EQ(picker->pending().webdavClientId, QStringLiteral("uuid-2"));
    EXPECT_TRUE(picker->tiles()[1]->isChecked());
    processEventsUntil([] { return false; }, 50);
    auto* text = picker->findChild<QLabel*>(QStringLiteral("cannotAccess"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), t().general.currentPanCannotAccess());
    picker->forwardButton()->click();
    EXPECT_EQ(toast(), QStringLiteral("The chosen cloud drive has no password and cannot be opened"));
    // The refused forward must leave no transfer record behind.
    EXPECT_TRUE(drives_->fileStates().state().entries->empty());
}

// No drives are added, so openPicker returns without a chosen one. The click on forward must then
// pass silently, with no toast, and the sheet must still close.
TEST_F(PanSelectWidgetTest, WithoutDrivesTheForwardDoesNothing) {
    PanSelectWidget* picker = openPicker(pendingFile(QStringLiteral("x.txt"), "x"));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->tiles().isEmpty());
    EXPECT_NE(picker->findChild<QLabel*>(QStringLiteral("cannotAccess")), nullptr);
    picker->forwardButton()->click();
    EXPECT_TRUE(toast().isEmpty());
    picker->closeButton()->click();
    EXPECT_TRUE(processEventsUntil([] { return openOne<QDialog>() == nullptr; }));
}

}  // namespace
}  // namespace qm
