// Media previews: pictures, a video made by ffmpeg played through libmpv, PDF files (both through
// the previews module), the gallery page, the navigator helpers, and previews without the module.
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "support/build_folders.h"
#include "support/event_loop.h"
#include "ui/preview/image_preview_widget.h"
#include "ui/preview/media_preview_page.h"
#include "ui/preview/pdf_preview_page.h"
#include "ui/preview/preview_module.h"
#include "ui/preview/preview_navigation.h"
#include "ui/preview/video_preview_widget.h"
#include "ui/shell/shell_navigator.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Press and release go to the widget's centre, (100, 100) in a 200 by 200 widget. The release
// carries NoButton as its held buttons, because Qt reports the state after the event. sendEvent
// delivers at once, so a handler's direct effects are visible on return.
void click(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

class MediaFiles : public ::testing::Test {
protected:
    // gtest calls this once per suite, not per test, so the clip is encoded once and shared.
    // WithoutPreviewModule inherits it and gets a folder and clip of its own.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        // Two seconds of a moving test picture; ffmpeg comes with the test dependencies.
        QProcess ffmpeg;
        // The lavfi source generates the frames, so no input file is needed. Its two seconds are
        // what the duration, slider and time label checks of the playback test rely on.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("testsrc=duration=2:size=320x240:rate=25"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), dir_->filePath(QStringLiteral("clip.mp4"))});
        // Also false when ffmpeg could not be started, so a machine without it fails here. The
        // exit code means something only after the process has finished.
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    }
    // Deleting the QTemporaryDir also removes the folder with everything the tests wrote into it.
    static void TearDownTestSuite() { delete dir_; }

    static QString video() { return dir_->filePath(QStringLiteral("clip.mp4")); }

    // QImage::save picks the format from the file suffix, so the name has to end in one that Qt
    // can write. Using a name again replaces the earlier picture.
    static QString picture(const QString& name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir_->filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // The file is closed when out leaves scope, so the bytes are flushed before the caller gets to
    // use the path.
    static QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir_->filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    // Shared by the tests of a suite, so file names must differ between tests unless overwriting
    // is intended.
    static QTemporaryDir* dir_;
};

QTemporaryDir* MediaFiles::dir_ = nullptr;

// The widget is 200 by 200. A 40 by 30 picture keeps its size and starts at ((200 - 40) / 2, (200
// - 30) / 2) = (80, 85). A 400 by 100 one is halved to 200 by 50, which leaves (200 - 50) / 2 = 75
// above it.
TEST_F(MediaFiles, PictureAtItsNaturalSizeCentredAndScaledDownOnlyToFit) {
    const struct Case {
        QSize picture;
        QRect expected;
    } cases[] = {
        {{40, 30}, QRect(80, 85, 40, 30)},
        {{400, 100}, QRect(0, 75, 200, 50)},
    };
    for (const Case& c : cases) {
        ImagePreviewWidget widget(QStringLiteral("tag"), picture(QStringLiteral("p.png"), c.picture));
        widget.resize(200, 200);
        ASSERT_TRUE(test::processEventsUntil([&] { return widget.isLoaded(); }));
        EXPECT_EQ(widget.imageRect(), c.expected);
        // Checks the painted pixels as well, since imageRect() could be right while nothing is
        // drawn.
        EXPECT_EQ(widget.grab().toImage().pixelColor(c.expected.center()), QColor(Qt::red));
    }
}

// The click is sent without waiting for isLoaded(), so closing must not depend on the picture
// having been read.
TEST_F(MediaFiles, TappingAPictureAsksToClose) {
    ImagePreviewWidget widget(QStringLiteral("tag"), picture(QStringLiteral("tap.png"), {10, 10}));
    widget.resize(200, 200);
    int closes = 0;
    QObject::connect(&widget, &ImagePreviewWidget::closeRequested, [&] { ++closes; });
    click(&widget);  // away from the picture too
    EXPECT_EQ(closes, 1);
}

// isLoaded() means that reading has ended, not that it succeeded. A failed read is told apart by
// the null image and the null rectangle.
TEST_F(MediaFiles, ANonPictureLeavesTheViewEmpty) {
    ImagePreviewWidget widget(QStringLiteral("tag"), file(QStringLiteral("not.png"), "no picture"));
    widget.resize(100, 100);
    ASSERT_TRUE(test::processEventsUntil([&] { return widget.isLoaded(); }));
    EXPECT_TRUE(widget.image().isNull());
    EXPECT_TRUE(widget.imageRect().isNull());
}

// Tells a drawn frame from a black one by looking at every fourth pixel in both directions. The
// three channels must add up to more than 150: grey (60, 60, 60) gives 180 and counts, (50, 50,
// 50) gives exactly 150 and does not. An empty image has no colour.
bool hasColour(const QImage& image) {
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() + pixel.green() + pixel.blue() > 150) return true;
        }
    }
    return false;
}

TEST_F(MediaFiles, VideoPlaysOnOpeningAndPauses) {
    VideoPreviewWidget widget(video());
    widget.resize(480, 500);
    widget.show();
    ASSERT_NE(widget.player(), nullptr);
    ASSERT_TRUE(widget.startError().isEmpty()) << widget.startError().toStdString();
    // The box takes the full width at 16:9, so 480 wide gives 270 high, with (500 - 270) / 2 = 115
    // above it. The clip itself is 4:3, so the shape does not come from the video.
    EXPECT_EQ(widget.box()->geometry(), QRect(0, (500 - 270) / 2, 480, 270));
    ASSERT_TRUE(test::processEventsUntil([&] { return widget.position() > 0.3; }, 30000));
    EXPECT_NEAR(widget.duration(), 2.0, 0.1);
    // The slider counts tenths of a second: 2.0 seconds make 20 steps.
    EXPECT_EQ(widget.positionBar()->maximum(), 20);
    EXPECT_EQ(widget.positionBar()->accessibleName(), t().previews.videoPosition());
    EXPECT_TRUE(widget.timeLabel()->text().endsWith(QStringLiteral(" / 0:02")));
    // Playback position and drawing are waited for separately, because the clock can move before
    // the first frame is painted and a grab would then be black.
    ASSERT_TRUE(test::processEventsUntil([&] { return widget.framesDrawn() > 0; }));
    EXPECT_TRUE(hasColour(widget.surface()->grab().toImage()));
    EXPECT_FALSE(widget.errorLabel()->isVisible());

    // The button is named after what pressing it will do, so it says pause while the video plays
    // and play once it is paused.
    EXPECT_EQ(widget.playButton()->accessibleName(), t().previews.pause());
    widget.playButton()->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return widget.paused(); }));
    EXPECT_EQ(widget.playButton()->accessibleName(), t().previews.play());
    const double stoppedAt = widget.position();
    // The condition never holds, so events are processed for the whole interval. A player still
    // running would move its position in that time.
    test::processEventsUntil([] { return false; }, 300);
    EXPECT_DOUBLE_EQ(widget.position(), stoppedAt);
}

// The error arrives through the event loop. The widget has to be shown first, because isVisible()
// stays false for a child of a hidden window.
TEST_F(MediaFiles, VideoThatCannotBeOpenedSaysWhy) {
    VideoPreviewWidget widget(file(QStringLiteral("broken.mp4"), QByteArray(2048, 'x')));
    widget.resize(320, 400);
    widget.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return widget.errorLabel()->isVisible(); }, 30000));
    EXPECT_FALSE(widget.errorLabel()->text().isEmpty());
}

// The index passed in is zero-based and the title one-based: index 1 is shown as "(2)".
TEST_F(MediaFiles, GalleryPageShowsTheCurrentItem) {
    const MediaFileModel image{QStringLiteral("1"), picture(QStringLiteral("first.png"), {20, 20}), false};
    const MediaFileModel clip{QStringLiteral("2"), video(), true};

    MediaPreviewPage onVideo({image, clip}, clip, 1);
    EXPECT_EQ(onVideo.titleLabel()->text(), t().general.preview() + QStringLiteral("(2): clip.mp4"));
    EXPECT_NE(qobject_cast<VideoPreviewWidget*>(onVideo.body()), nullptr);

    MediaPreviewPage onImage({image, clip}, image, 0);
    EXPECT_EQ(onImage.titleLabel()->text(), t().general.preview() + QStringLiteral("(1): first.png"));
    auto* shown = qobject_cast<ImagePreviewWidget*>(onImage.body());
    ASSERT_NE(shown, nullptr);
    // The item's id becomes the hero tag.
    EXPECT_EQ(shown->heroTag(), QStringLiteral("1"));
    int closes = 0;
    QObject::connect(&onImage, &MediaPreviewPage::closeRequested, [&] { ++closes; });
    shown->resize(100, 100);
    click(shown);
    onImage.closeButton()->click();
    // One close comes from the tap on the picture, which the page passes on, and one from the
    // page's own button.
    EXPECT_EQ(closes, 2);
}

// A QPdfWriter starts on its first page, so newPage() is called only before the later ones;
// calling it for page 0 would put a blank page in front. The painter is declared after the writer
// and so destroyed first, which finishes the drawing before the writer goes.
QString writePdf(const QString& path, int pages) {
    QPdfWriter writer(path);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) writer.newPage();
        painter.drawText(100, 100, QStringLiteral("page %1").arg(page + 1));
    }
    return path;
}

// Both pages are children of the window, which owns them. The reason for a failure is set by the
// constructor, while the toast appears on the window only after events have run.
TEST_F(MediaFiles, PdfOpensAtTheFirstPageOrSaysWhyNot) {
    QWidget window;
    window.resize(400, 500);
    auto* page = new PDFPreviewPage(writePdf(dir_->filePath(QStringLiteral("two.pdf")), 2), &window);
    EXPECT_EQ(PDFPreviewPage::title(), t().general.viewPdf());
    ASSERT_NE(page->view(), nullptr);
    EXPECT_EQ(page->pageCount(), 2);
    EXPECT_TRUE(page->errorText().isEmpty());

    auto* broken = new PDFPreviewPage(file(QStringLiteral("broken.pdf"), "not a pdf"), &window);
    EXPECT_EQ(broken->errorText(), QStringLiteral("Not a valid PDF file"));
    ASSERT_TRUE(test::processEventsUntil([&] { return window.findChild<QLabel*>(QStringLiteral("toast")) != nullptr; }));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("toast"))->text(), QStringLiteral("Not a valid PDF file"));
}

// Why a PDF did not open is said in the window's language, in every locale.
TEST_F(MediaFiles, PdfErrorsSpeakTheWindowsLanguage) {
    const QString broken = file(QStringLiteral("not-a.pdf"), "not a pdf");
    const QString missing = dir_->filePath(QStringLiteral("missing.pdf"));
    for (const AppLocale locale : AppLocaleUtils::locales) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        // The locale is set before the table is built, because t() gives the texts of the current
        // language. Building the table outside the loop would compare each page with the texts of
        // one language.
        LocaleSettings::instance().setLocale(locale);
        const struct Case {
            QString path;
            QString said;
        } cases[] = {{broken, t().previews.pdfInvalid()}, {missing, t().general.fileNotExist()}};
        for (const Case& c : cases) {
            const PDFPreviewPage page(c.path);
            ASSERT_NE(page.view(), nullptr);
            EXPECT_EQ(page.errorText(), c.said);
        }
        // Without this check a locale that fell back to English would pass, since the page and the
        // expected text would both be English.
        if (locale != AppLocale::en) {
            EXPECT_NE(t().previews.pdfInvalid(), QStringLiteral("Not a valid PDF file"));
        }
    }
    // The settings are one shared instance and other tests compare against English texts, so the
    // language is put back.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

TEST_F(MediaFiles, PreviewsArePushedAndCloseThemselves) {
    auto* root = new QWidget;
    ShellNavigator navigator(root);
    const MediaFileModel image{QStringLiteral("1"), picture(QStringLiteral("nav.png"), {20, 20}), false};
    openMediaPreview(navigator, {image}, image, 0);
    // The navigator counts its root, so one pushed preview makes 2.
    ASSERT_EQ(navigator.count(), 2);
    auto* page = navigator.currentWidget()->findChild<MediaPreviewPage*>();
    ASSERT_NE(page, nullptr);
    page->closeButton()->click();
    // The page leaves the navigator through the event loop, hence the wait instead of a direct
    // check.
    ASSERT_TRUE(test::processEventsUntil([&] { return navigator.count() == 1; }));

    openTextPreview(navigator, QStringLiteral("text"));
    openTextFilePreview(navigator, std::nullopt);
    openPdfPreview(navigator, writePdf(dir_->filePath(QStringLiteral("nav.pdf")), 1));
    // The root plus three previews. A text-file preview without a path is pushed as well; the page
    // itself has to say that there is nothing to show.
    EXPECT_EQ(navigator.count(), 4);
}

// A folder the previews module is not in, or holds a file of its name that is no module.
class WithoutPreviewModule : public MediaFiles, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // The parameter is a const char*, so it is turned into a string to compare contents and
        // not pointers. With any value but "broken" the folder stays empty.
        if (std::string(GetParam()) == "broken") {
            QFile module(folder_.filePath(QStringLiteral("libquillmoss-previews.so")));
            ASSERT_TRUE(module.open(QIODevice::WriteOnly));
            // The literal is split because E is a hex digit: written in one piece, the escape
            // would swallow it. The content starts like an ELF file, but nothing after that can be
            // loaded.
            module.write("\x7f" "ELF but not really");
        }
        PreviewModule::setFolder(folder_.path());
    }
    // The module folder and the language are process-wide, so both are put back for the tests that
    // run afterwards.
    void TearDown() override {
        PreviewModule::setFolder(test::buildFolder() + QStringLiteral("/src/app"));
        LocaleSettings::instance().setLocale(AppLocale::en);
    }

    QTemporaryDir folder_;
};

TEST_P(WithoutPreviewModule, PreviewsSayWhyInTheWindowsLanguageInsteadOfCrashing) {
    TranslationProvider provider(LocaleSettings::instance());
    const QString english = t().previews.moduleMissing();
    for (const AppLocale locale : {AppLocale::en, AppLocale::ruRu}) {
        SCOPED_TRACE(static_cast<int>(locale));
        LocaleSettings::instance().setLocale(locale);
        // The text equals the English one exactly when the language is English, so a Russian text
        // left untranslated fails here.
        EXPECT_EQ(t().previews.moduleMissing() == english, locale == AppLocale::en);
        VideoPreviewWidget player(video());
        player.resize(320, 400);
        player.show();
        EXPECT_EQ(player.player(), nullptr);
        ASSERT_NE(player.unavailableLabel(), nullptr);
        EXPECT_EQ(player.unavailableLabel()->text(), t().previews.moduleMissing());
        EXPECT_TRUE(player.unavailableLabel()->isVisible());
        EXPECT_EQ(player.playButton(), nullptr);

        // QPdfWriter belongs to Qt and works without the previews module, so the document is valid
        // and the missing module is the only reason for the absent view.
        PDFPreviewPage pdf(writePdf(dir_->filePath(QStringLiteral("without.pdf")), 1));
        EXPECT_EQ(pdf.view(), nullptr);
        ASSERT_NE(pdf.unavailableLabel(), nullptr);
        EXPECT_EQ(pdf.unavailableLabel()->text(), t().previews.moduleMissing());
        EXPECT_EQ(pdf.pageCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(MissingOrBroken, WithoutPreviewModule, ::testing::Values("missing", "broken"));

// A failed lookup must not be remembered: after an empty folder gave no factory, setting the right
// folder has to give one. The second call also leaves the module available to later tests.
TEST_F(MediaFiles, TheModuleComesBackOnceItIsThere) {
    QTemporaryDir empty;
    PreviewModule::setFolder(empty.path());
    EXPECT_EQ(PreviewModule::factory(), nullptr);
    PreviewModule::setFolder(test::buildFolder() + QStringLiteral("/src/app"));
    EXPECT_NE(PreviewModule::factory(), nullptr);
}

}  // namespace
}  // namespace qm
