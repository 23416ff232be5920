// Pictures of the file manager and the previews for a person to look at: both window sizes,
// English and Arabic, light or dark (QM_SCREENSHOT_DARK). Runs only when QM_SCREENSHOT_DIR names
// the folder to write them to (scripts/shell-screenshots.sh runs it under Xvfb); otherwise skipped.
#include "core/i18n/app_locale.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "file_manager_fixture.h"
#include "ui/filemanager/file_gallery_page.h"
#include "ui/filemanager/file_list_model.h"
#include "ui/preview/media_preview_page.h"
#include "ui/preview/pdf_preview_page.h"
#include "ui/preview/text_preview_page.h"
#include "ui/preview/text_preview_widget.h"
#include "ui/preview/text_tile_preview_page.h"
#include "ui/preview/video_preview_widget.h"
#include "ui/theme/theme_style.h"
#include "ui/window/window_language.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTimer>

namespace qm::test {
namespace {

// Writes pictures and judges little itself: a test fails when a picture cannot be made or saved,
// not when it looks wrong.
class FileManagerScreenshots : public FileManagerFixture {
protected:
    void SetUp() override {
        folder_ = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        // Skipping in SetUp keeps the test body from running, so it does no harm that the notifier
        // has not been made yet.
        if (folder_.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
        FileManagerFixture::SetUp();
        QDir().mkpath(folder_);
        // Any value that is not empty means dark, "0" included.
        dark_ = !qEnvironmentVariable("QM_SCREENSHOT_DARK").isEmpty();
        applyTheme(*qApp, getTheme(ColorMode::system, dark_ ? Brightness::dark : Brightness::light, nullptr));
    }

    void save(QWidget& widget, const QString& name) {
        // The condition is never true, so this runs the event loop for the whole 350 ms and lets
        // layouts and late drawing finish before the picture is taken.
        processEventsUntil([] { return false; }, 350);
        // With the dark theme "preview-image" becomes preview-image-dark.png, so light and dark
        // runs can share one folder.
        const QString file = folder_ + u'/' + name + (dark_ ? QStringLiteral("-dark") : QString()) + QStringLiteral(".png");
        EXPECT_TRUE(widget.grab().save(file)) << name.toStdString();
    }

    // The tab with the menu of its second row open: the menu is a window of its own, so the
    // picture puts it where it stands over the tab, on a grey ground where it passes the tab's edge.
    void saveWithMenu(FileManagerTab& tab, const QString& name) {
        QImage shot;
        // The timer has to be set before the menu is asked for. The request returns once the menu
        // has closed, so this callback runs while the menu is open, takes the picture and closes
        // it.
        QTimer::singleShot(400, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Leaves shot null, which the check after the request reports.
            if (!menu) return;
            const QRect tabArea(tab.mapToGlobal(QPoint(0, 0)), tab.size());
            const QRect menuArea(menu->pos(), menu->size());
            // Both areas are in screen coordinates, and the picture spans the two. With the tab at
            // (100, 50) and the menu at (60, 90) the whole begins at (60, 50), so the tab is drawn
            // at (40, 0) and the menu at (0, 40).
            const QRect whole = tabArea.united(menuArea);
            shot = QImage(whole.size(), QImage::Format_RGB32);
            shot.fill(Qt::gray);
            QPainter painter(&shot);
            painter.drawPixmap(tabArea.topLeft() - whole.topLeft(), tab.grab());
            painter.drawPixmap(menuArea.topLeft() - whole.topLeft(), menu->grab());
            menu->close();
        });
        // Row 1 is the second one, so the list needs at least two entries.
        const QModelIndex row = tab.model().index(1, 0);
        tab.list()->setCurrentIndex(row);
        // Stands for a right click: the position is the middle of the row, in the list's own
        // coordinates.
        emit tab.list()->customContextMenuRequested(tab.list()->visualRect(row).center());
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // its next picture.
        ASSERT_FALSE(shot.isNull()) << "no menu opened";
        const QString file = folder_ + u'/' + name + (dark_ ? QStringLiteral("-dark") : QString()) + QStringLiteral(".png");
        EXPECT_TRUE(shot.save(file)) << name.toStdString();
    }

    // Qt picks the format from the ending of the name, so a .jpg name gives a JPEG. The circle
    // sits in the middle of the image: 140 + 100 = 240 and 60 + 100 = 160, half of 480 and 320.
    QString picture(const QString& name, QColor colour) {
        QImage image(480, 320, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.drawEllipse(140, 60, 200, 200);
        const QString path = dir_.filePath(name);
        image.save(path);
        return path;
    }

    // Gives 6 varied entries and 20 archives. These 26 are more than the 20 rows of a first page,
    // so the list has something left to load.
    std::vector<FileManagerEntry> sample() {
        std::vector<FileManagerEntry> all;
        const auto add = [&](const QString& name, FileType type, int64_t size, FileManagerEntrySource source,
                             std::optional<QString> path = std::nullopt) {
            // all.size() is read before the entry is added, so each entry is one hour older than
            // the one before it.
            FileManagerEntry e = entry(name, type, size, source, static_cast<int>(all.size()) * 3600);
            // Points the entry at the drawn picture and away from the empty file that entry() has
            // just made.
            if (path) e.path = *path;
            all.push_back(e);
        };
        // The picture has a different name from the entry because entry() empties the file named
        // after the entry, and the picture is drawn before that happens.
        add(QStringLiteral("holiday.png"), FileType::image, 2'400'000, FileManagerEntrySource::localNetwork,
            picture(QStringLiteral("holiday-picture.png"), QColor(0x3F, 0x7F, 0xBF)));
        add(QStringLiteral("quarterly report with a very long file name indeed.pdf"), FileType::pdf, 880'000,
            FileManagerEntrySource::cloudAssistant);
        add(QStringLiteral("clip.mp4"), FileType::video, 734'003'200, FileManagerEntrySource::cloudDisk);
        add(QStringLiteral("notes.txt"), FileType::text, 1200, FileManagerEntrySource::localNetwork);
        add(QStringLiteral("app-release.apk"), FileType::apk, 25'000'000, FileManagerEntrySource::cloudAssistant);
        add(QStringLiteral("sunset.jpg"), FileType::image, 3'100'000, FileManagerEntrySource::cloudDisk,
            picture(QStringLiteral("sunset-picture.jpg"), QColor(0xD0, 0x70, 0x30)));
        for (int i = 0; i < 20; ++i) {
            add(QStringLiteral("archive-%1.zip").arg(i), FileType::other, 1'000'000 * (i + 1),
                FileManagerEntrySource::localNetwork);
        }
        return all;
    }

    QString folder_;
    bool dark_ = false;
};

TEST_F(FileManagerScreenshots, TabInBothSizesAndDirections) {
    LocaleSettings& locales = LocaleSettings::instance();
    TranslationProvider provider(locales);
    const WindowLanguage language(locales);
    setEntries(sample());
    // Three languages in two sizes give six pictures of the tab. English and Arabic add four with
    // the menu, and the small English tab adds two more, so one run writes twelve.
    for (const AppLocale locale : {AppLocale::en, AppLocale::zhCn, AppLocale::ar}) {
        locales.setLocale(locale);
        // The page area of the smallest window (its 400 px less the navigation column) and a roomy one.
        for (const QSize size : {QSize(320, 500), QSize(800, 600)}) {
            // A new tab for each combination, so no selector or selection is carried from one
            // picture to the next.
            FileManagerTabServices services;
            services.files = files_.get();
            // The menu has its own services and needs the notifier there as well; the tab's does
            // not replace it.
            services.menu.files = files_.get();
            FileManagerTab tab(services);
            tab.resize(size);
            tab.show();
            tab.list()->setFocus();
            save(tab, QStringLiteral("filemanager-%1-%2x%3").arg(languageTag(locale)).arg(size.width()).arg(size.height()));
            if (locale != AppLocale::zhCn) {
                saveWithMenu(tab, QStringLiteral("filemanager-menu-%1-%2x%3")
                                      .arg(languageTag(locale)).arg(size.width()).arg(size.height()));
            }
            if (locale == AppLocale::en && size.width() == 320) {
                tab.typeBar()->setCurrentIndex(static_cast<int>(FileManagerTabType::images));
                save(tab, QStringLiteral("filemanager-en-images"));
                // Goes back to the first type tab, so that the empty picture comes from the search
                // alone.
                tab.typeBar()->setCurrentIndex(0);
                tab.searchField()->setText(QStringLiteral("nothing like this"));
                save(tab, QStringLiteral("filemanager-en-empty"));
            }
        }
    }
    // The locale settings are shared by the whole process, and other tests compare with English
    // texts.
    locales.setLocale(AppLocale::en);
}

// The tab opened in English and switched while shown, to Arabic and back.
TEST_F(FileManagerScreenshots, TabAfterALanguageSwitch) {
    LocaleSettings& locales = LocaleSettings::instance();
    locales.setLocale(AppLocale::en);
    TranslationProvider provider(locales);
    const WindowLanguage language(locales);
    setEntries(sample());
    FileManagerTabServices services;
    services.files = files_.get();
    // One tab lives through both switches. Making it anew in the loop would hide a text that does
    // not follow the language.
    FileManagerTab tab(services);
    tab.resize(QSize(800, 600));
    tab.show();
    for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        locales.setLocale(locale);
        save(tab, QStringLiteral("filemanager-switched-to-%1").arg(languageTag(locale)));
    }
}

TEST_F(FileManagerScreenshots, Previews) {
    const QString holiday = picture(QStringLiteral("holiday.png"), QColor(0x3F, 0x7F, 0xBF));
    MediaPreviewPage image({{QStringLiteral("1"), holiday, false}}, {QStringLiteral("1"), holiday, false}, 0);
    image.resize(800, 600);
    image.show();
    save(image, QStringLiteral("preview-image"));

    const QString video = dir_.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    // Needs ffmpeg on the search path. It draws a test clip of 3 seconds at 25 frames a second, 75
    // frames, so no video has to be kept with the tests.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("testsrc=duration=3:size=640x360:rate=25"),
                                            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), video});
    // Also false when the program could not be started, so a machine without ffmpeg stops here.
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    VideoPreviewWidget player(video);
    player.resize(800, 600);
    player.show();
    // Waits up to 20 seconds for playback to pass the first second, so that the picture shows a
    // frame from inside the clip.
    processEventsUntil([&] { return player.position() > 1.0; }, 20000);
    save(player, QStringLiteral("preview-video"));

    const QString pdf = dir_.filePath(QStringLiteral("doc.pdf"));
    {
        // The block ends the painter first and then the writer, which completes the PDF before the
        // page below opens it.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(28);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter, QStringLiteral("Quarterly report"));
    }
    PDFPreviewPage pdfPage(pdf);
    pdfPage.resize(800, 600);
    pdfPage.show();
    save(pdfPage, QStringLiteral("preview-pdf"));

    QStringList lines;
    for (int i = 1; i <= 30; ++i) lines << QStringLiteral("Line %1 of a long message, see https://example.com/page%1").arg(i);
    TextPreviewPage textPage(lines.join(u'\n'));
    textPage.resize(400, 500);
    textPage.show();
    save(textPage, QStringLiteral("preview-text"));

    TextPreviewWidget bubble(lines.join(u'\n'), 20, TextOverflowAction{t().general.more(), [] {}});
    bubble.resize(380, 200);
    bubble.show();
    // Whether the text is cut shows once the widget has been laid out. The height is asked for
    // after that, so that it belongs to the cut text.
    processEventsUntil([&] { return bubble.isCut(); });
    bubble.resize(380, bubble.heightForWidth(380));
    bubble.show();
    save(bubble, QStringLiteral("preview-text-cut"));

    QFile notes(dir_.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(lines.join(u'\n').toUtf8());
    // Closing writes out what is still buffered, so the page below finds all the lines.
    notes.close();
    TextTilePreviewPage tile(notes.fileName());
    tile.resize(400, 500);
    tile.show();
    // The page reads its file in the background and text() stays empty until then, so an earlier
    // picture would miss the content.
    processEventsUntil([&] { return tile.text().has_value(); });
    save(tile, QStringLiteral("preview-text-file"));
}

}  // namespace
}  // namespace qm::test
