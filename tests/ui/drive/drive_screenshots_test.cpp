// Pictures of the drive screens for a person to look at, at the smallest window size, in English
// and Arabic, light or dark (QM_SCREENSHOT_DARK). Runs only when QM_SCREENSHOT_DIR names the folder
// to write them to (scripts/shell-screenshots.sh runs it under Xvfb); otherwise skipped.
#include "drive_screens_fixture.h"

#include "core/i18n/app_locale.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "ui/drive/pan_manager_controller_widget.h"
#include "ui/drive/pan_manager_widget.h"
#include "ui/drive/pan_create_or_edit_page.h"
#include "ui/drive/pan_manager_page.h"
#include "ui/drive/pan_select_widget.h"
#include "ui/drive/pan_upload_manager_widget.h"
#include "ui/drive/user_pan_list_item.h"
#include "ui/theme/theme_style.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

using test::processEventsUntil;

// Takes the pictures with the real widgets and the base fixture's drives and server. folder_
// doubles as the mark of whether the base fixture was set up, so SetUp must read it before
// anything else.
class DriveScreenshots : public test::DriveScreensTest {
protected:
    void SetUp() override {
        folder_ = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        // GTEST_SKIP returns from SetUp here, so the base fixture is never set up. gtest still
        // calls TearDown after a skip, which is why that method tests the same empty folder_
        // before touching the base.
        if (folder_.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
        DriveScreensTest::SetUp();
        QDir().mkpath(folder_);
        // Any non-empty value turns the dark theme on, so QM_SCREENSHOT_DARK=0 gives dark pictures
        // too; leave it unset for light ones.
        dark_ = !qEnvironmentVariable("QM_SCREENSHOT_DARK").isEmpty();
        applyTheme(*qApp, getTheme(ColorMode::system, dark_ ? Brightness::dark : Brightness::light, nullptr));
    }
    void TearDown() override {
        if (folder_.isEmpty()) return;
        // The theme is set on the application, which outlives this test, so the light one is put
        // back for whatever test runs next in the process.
        applyTheme(*qApp, getTheme(ColorMode::system, Brightness::light, nullptr));
        DriveScreensTest::TearDown();
    }

    // The condition is never true, so the first call is a plain 400 ms wait that lets layout,
    // painting and late answers settle before the grab. With the name "drive-tiles-en-400x500" the
    // dark run writes "drive-tiles-en-400x500-dark.png", so both runs can share a folder. A
    // picture that cannot be written fails the test without stopping the ones after it.
    void save(QWidget& widget, const QString& name) {
        processEventsUntil([] { return false; }, 400);
        const QString file = folder_ + u'/' + name + (dark_ ? QStringLiteral("-dark") : QString()) + QStringLiteral(".png");
        EXPECT_TRUE(widget.grab().save(file)) << name.toStdString();
    }

    QString folder_;
    bool dark_ = false;
};

TEST_F(DriveScreenshots, FailedUploadSheet) {
    // The entry below uploads into /gone. A folder of that name left on the server would let the
    // upload succeed and spoil the picture.
    QDir(server_->dataPath() + QStringLiteral("/gone")).removeRecursively();
    addDrives({{drive(1, QStringLiteral("digest")), true}});
    const QString local = homePath() + QStringLiteral("/quarterly report.pdf");
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length matches the entity's fileSize below, so the entry describes the file as it really
    // is.
    file.write(QByteArray(200000, 'q'));
    file.close();
    PanLocalEntity entity;
    entity.fileName = QStringLiteral("quarterly report.pdf");
    entity.fileSize = 200000;
    entity.webdavClientId = QStringLiteral("uuid-1");
    entity.panPath = QStringLiteral("/gone/quarterly report.pdf");
    entity.localPath = local;
    entity.timestamp = QDateTime::currentDateTime();
    drives_->addSendEntry(clientOf(1), entity);
    // Waits until the one entry has an outcome of some kind; the wait itself does not tell a
    // failure from a success. The sheet is opened only after this, so it shows an ended transfer.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::vector<PanFileStateRef>& all = *drives_->fileStates().state().entries;
        return !all.empty() && all.front()->result.has_value();
    }, 30000));
    LocaleSettings& locales = LocaleSettings::instance();
    TranslationProvider provider(locales);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        locales.setLocale(locale);
        // The direction is set by hand next to the language, and each window is built after both,
        // so no widget has to change language while it is shown.
        QApplication::setLayoutDirection(locale == AppLocale::ar ? Qt::RightToLeft : Qt::LeftToRight);
        QDialog* sheet = showPanUploadManagerDialog(window_.get(), services(), clientOf(1), SelectSegmentInfo::upload);
        save(*sheet, QStringLiteral("drive-upload-failed-%1").arg(languageTag(locale)));
        // Deleted at once so that the next language opens a new sheet instead of having the old
        // one still over window_.
        delete sheet;
    }
    // The locale settings and the layout direction belong to the whole process, so later tests
    // would otherwise run in Arabic and right to left.
    locales.setLocale(AppLocale::en);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(DriveScreenshots, BrowserAndPickerInBothDirections) {
    QDir(server_->dataPath() + QStringLiteral("/shots")).removeRecursively();
    // Serving a file inside it is what makes the folder "Holiday photos" exist, so the list has a
    // folder row as well as file rows.
    ASSERT_TRUE(server_->serve(QStringLiteral("/shots/Holiday photos/a.jpg"), "x"));
    ASSERT_TRUE(server_->serve(QStringLiteral("/shots/a rather long file name that will not fit in one line.txt"), "text"));
    ASSERT_TRUE(server_->serve(QStringLiteral("/shots/report.pdf"), QByteArray(120000, 'p')));
    // The same 5000000 bytes are stated again in the download entry at the end of the loop, which
    // fetches this file.
    ASSERT_TRUE(server_->serve(QStringLiteral("/shots/clip.mp4"), QByteArray(5000000, 'v')));
    // The flags differ so that one drive is open and the other locked: refs[0] and refs[1] further
    // down, and tile 1 in the picker.
    addDrives({{drive(1, QStringLiteral("digest")), true}, {drive(2, QStringLiteral("basic")), false}});
    LocaleSettings& locales = LocaleSettings::instance();
    TranslationProvider provider(locales);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        locales.setLocale(locale);
        QApplication::setLayoutDirection(locale == AppLocale::ar ? Qt::RightToLeft : Qt::LeftToRight);
        const QString tag = languageTag(locale);
        {
            QWidget page;
            page.resize(400, 500);
            auto* column = new QVBoxLayout(&page);
            auto* bar = new PanManagerControllerWidget(services(), clientOf(1), &page);
            auto* list = new PanManagerWidget(services(), clientOf(1), &page);
            column->addWidget(bar);
            column->addWidget(list, 1);
            page.show();
            // After the list's own first read of the folder it shows.
            processEventsUntil([] { return false; }, 1000);
            list->listFiles(QStringLiteral("/shots"));
            ASSERT_TRUE(shows(1, QStringLiteral("/shots/")));
            // Focus is placed on purpose, so the picture also shows how a focused button looks.
            bar->createButton()->setFocus();
            save(page, QStringLiteral("drive-browser-%1-400x500").arg(tag));
        }
        {
            QWidget page;
            page.resize(400, 500);
            auto* column = new QVBoxLayout(&page);
            PanLocalEntity pending;
            pending.fileName = QStringLiteral("x.txt");
            pending.webdavClientId = QStringLiteral("uuid-1");
            auto* picker = new PanSelectWidget(services(), pending, &page);
            column->addWidget(picker);
            page.show();
            // The picker settles on a drive without a click; the picture has to wait for that
            // choice.
            processEventsUntil([&] { return picker->chosen() != nullptr; });
            picker->forwardButton()->setFocus();
            save(page, QStringLiteral("drive-picker-%1-400x500").arg(tag));
            // The second tile is the locked drive, so the same picker is taken again in its locked
            // state.
            picker->tiles()[1]->click();
            save(page, QStringLiteral("drive-picker-locked-%1-400x500").arg(tag));
        }
        const std::vector<UserPanInfoRef> refs = drives_->drives();
        {
            QWidget page;
            page.resize(400, 500);
            auto* column = new QVBoxLayout(&page);
            // One tile gets a pale blue colour and the other none, so both looks can be compared
            // in one picture.
            column->addWidget(new UserPanListItem(services(), refs[0], QColor(0xE8, 0xF0, 0xFE), &page));
            column->addWidget(new UserPanListItem(services(), refs[1], std::nullopt, &page));
            column->addStretch(1);
            page.show();
            save(page, QStringLiteral("drive-tiles-%1-400x500").arg(tag));
        }
        for (const bool locked : {true, false}) {
            // The page gets a pointer to this notifier, so it is declared before the page and thus
            // destroyed after it. The path leads to a file that exists in the server's folder,
            // while the name and the 1200 bytes are only what the entry claims.
            Notifier<std::vector<CrossFile>> pending(std::vector<CrossFile>{
                CrossFile{std::nullopt, QStringLiteral("notes.txt"), FileType::text, 1200, std::nullopt, std::nullopt,
                          server_->dataPath() + QStringLiteral("/shots/report.pdf"), std::nullopt, std::nullopt, std::nullopt}});
            DriveScreenServices s = services();
            s.pendingFiles = &pending;
            PanManagerPage page(s, locked ? refs[1] : refs[0]);
            page.resize(400, 500);
            page.show();
            save(page, QStringLiteral("drive-page-%1-%2-400x500").arg(locked ? QStringLiteral("locked") : QStringLiteral("open"), tag));
        }
        {
            PanCreateOrEditPage editor(services(), *refs[0]);
            editor.resize(400, 500);
            editor.show();
            save(editor, QStringLiteral("drive-editor-%1-400x500").arg(tag));
        }
        {
            QWidget host;
            host.resize(400, 500);
            host.show();
            drives_->addDownloadEntry(clientOf(1), WebDavEntry{QStringLiteral("/shots/clip.mp4"), false, QStringLiteral("clip.mp4"),
                                                               QStringLiteral("video/mp4"), 5000000, std::nullopt});
            // Gives the download time to start and move on before the sheet is built, so there is
            // a transfer to show.
            processEventsUntil([] { return false; }, 1500);
            PanUploadManagerWidget sheet(services(), clientOf(1), SelectSegmentInfo::download);
            sheet.resize(280, 250);
            sheet.show();
            save(sheet, QStringLiteral("drive-transfers-%1").arg(tag));
        }
    }
    locales.setLocale(AppLocale::en);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace
}  // namespace qm
