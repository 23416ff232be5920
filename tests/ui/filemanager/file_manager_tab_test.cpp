// The file manager screen: pages of 20, selectors, how it follows the list, opening entries and
// dragging them out.
#include "file_manager_fixture.h"
#include "support/contrast.h"
#include "support/language_switch.h"
#include "support/locale_fit.h"
#include "support/shown_texts.h"
#include "ui/filemanager/file_gallery_page.h"
#include "ui/filemanager/file_list_delegate.h"
#include "ui/filemanager/file_list_model.h"
#include "ui/preview/image_preview_widget.h"
#include "ui/preview/pdf_preview_page.h"
#include "ui/preview/text_tile_preview_page.h"
#include "ui/preview/video_preview_widget.h"
#include "ui/shell/shell_navigator.h"
#include "ui/theme/theme_style.h"
#include "ui/window/window_dimensions_controller.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTabBar>
#include <QToolButton>

#include <cstdlib>

namespace qm::test {
namespace {

// The writer begins with a page already open, so a new one is started before every page but the
// first: three pages take two calls. The document is complete when painter and writer go at the
// end of the function.
void writePdf(const QString& path, int pages) {
    QPdfWriter writer(path);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) writer.newPage();
        painter.drawText(100, 100, QStringLiteral("page %1").arg(page + 1));
    }
}

// Replaces what the file held and closes it on return. The function returns nothing because
// ASSERT_TRUE can be used only in void functions.
void writeText(const QString& path, const QByteArray& text) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
}

// The title in the bar of the navigator's top page.
QString barTitle(const ShellNavigator& navigator) {
    // The title label has no name to search for, so the back button is found first and the title
    // is the first label with text in the same parent. A missing or hidden back button counts as
    // no bar and gives an empty title.
    const auto* back = navigator.currentWidget()->findChild<QWidget*>(QStringLiteral("navigatorBack"));
    if (!back || !back->isVisibleTo(navigator.currentWidget())) return {};
    for (const QLabel* label : back->parentWidget()->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) return label->text();
    }
    return {};
}

// Wires one tab to the fixture's notifier and records what it asks of the shell. Opened files,
// pushed pages and pops land in members, so a test can check what a click led to without a real
// navigator.
class FileManagerTabTest : public FileManagerFixture {
protected:
    // Makes the tab at its first use, so a test can set the entries or the language beforehand.
    // The tab is a child of window_ and goes with it; a test that wants a new one deletes it and
    // sets tab_ to null.
    FileManagerTab& tab() {
        if (!tab_) {
            FileManagerTabServices services;
            services.files = files_.get();
            services.menu.files = files_.get();
            services.openFile = [this](QWidget*, FileType type, const QString& path) { opened_.push_back({type, path}); };
            // The page arrives as a plain pointer without an owner here, so it is kept for
            // TearDown to delete. The widget for the bar is ignored.
            services.push = [this](QWidget* page, const QString& title, QWidget*, bool withBar) {
                pushed_.push_back({page, title, withBar});
            };
            services.pop = [this] { ++pops_; };
            tab_ = new FileManagerTab(services, &window_);
            tab_->resize(400, 500);
            window_.show();
        }
        return *tab_;
    }

    std::vector<FileManagerEntry> numbered(int count, const char* prefix = "file") {
        std::vector<FileManagerEntry> all;
        for (int i = 0; i < count; ++i) {
            // Entry i is i seconds old, so the list runs from newest to oldest, and each entry
            // claims 10 bytes.
            all.push_back(entry(QStringLiteral("%1-%2.bin").arg(QString::fromUtf8(prefix)).arg(i), FileType::other, 10,
                                FileManagerEntrySource::localNetwork, i));
        }
        return all;
    }

    struct Pushed {
        QWidget* page;
        QString title;
        bool withBar;
    };
    FileManagerTab* tab_ = nullptr;
    std::vector<std::pair<FileType, QString>> opened_;
    std::vector<Pushed> pushed_;
    int pops_ = 0;

    // Runs before the members are destroyed, so the pushed pages go while the notifier and the
    // temporary files still exist.
    void TearDown() override {
        for (const Pushed& p : pushed_) delete p.page;
    }
};

TEST_F(FileManagerTabTest, ShowsPagesOfTwentyUntilEverythingIsLoaded) {
    setEntries(numbered(45));
    EXPECT_EQ(tab().model().rowCount(), 20);
    EXPECT_FALSE(tab().noMore());
    EXPECT_EQ(tab().footer()->text(), t().general.pullToLoadMore());
    // The footer's click and loadMore() have to do the same: 20 rows become 40 by the click, then
    // 45 by the call, as the last page holds just the remaining 5.
    tab().footer()->click();
    EXPECT_EQ(tab().model().rowCount(), 40);
    tab().loadMore();
    EXPECT_EQ(tab().model().rowCount(), 45);
    EXPECT_TRUE(tab().noMore());
    EXPECT_EQ(tab().footer()->text(), t().general.loadComplete());
    // Asking again at the end must change nothing.
    tab().loadMore();
    EXPECT_EQ(tab().model().rowCount(), 45);
    // The total counts the whole list and not the rows shown: 45 entries of 10 bytes.
    EXPECT_EQ(tab().totalLabel()->text(), QStringLiteral("Total 450 B"));
}

// The source chips, the header and the rows' source badges read in either theme, also after a
// change of theme while the tab is open.
TEST_F(FileManagerTabTest, ChipsAndBadgesReadInEveryTheme) {
    setEntries(numbered(3));
    FileManagerTabServices services;
    services.files = files_.get();
    test::inEveryTheme(
        [&services] {
            auto made = std::make_unique<FileManagerTab>(services);
            made->resize(400, 500);
            // With one chip chosen and the others not, both looks of a chip are on the screen when
            // the contrast is measured.
            made->sourceButton(FileSourceType::localNetwork)->click();
            return std::unique_ptr<QWidget>(std::move(made));
        },
        [](QWidget& screen, const QString& theme) {
            // Gives the new theme 50 ms to reach the widgets before their colours are read.
            processEventsUntil([] { return false; }, 50);
            EXPECT_EQ(test::faintControls(screen), QStringList()) << theme.toStdString();
        });
    for (const bool dark : {false, true}) {
        const QColor page = getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr).scheme.background;
        for (const auto source : {FileManagerEntrySource::localNetwork, FileManagerEntrySource::cloudAssistant,
                                  FileManagerEntrySource::cloudDisk}) {
            const QColor tone = sourceBadgeTone(source, dark);
            // Works out the badge's fill as the tone laid over the page at a tenth of its
            // strength. A channel of 100 over a page of 250 gives 250 + (100 - 250) * 0.1 = 235.
            // The text has the full tone, so it is measured against this mixture and not against
            // the bare page.
            const auto over = [&](int on, int under) { return qRound(under + (on - under) * 0.1); };
            const QColor fill(over(tone.red(), page.red()), over(tone.green(), page.green()), over(tone.blue(), page.blue()));
            EXPECT_GE(test::contrastRatio(tone, fill), 4.5) << dark << ' ' << static_cast<int>(source);
        }
    }
}

TEST_F(FileManagerTabTest, AnEmptyListSaysThereIsNoContent) {
    // Opens the tab while the list is still empty. The entries set later then reach it through the
    // notifier, without a new tab.
    tab();
    EXPECT_TRUE(tab().emptyLabel()->isVisible());
    EXPECT_EQ(tab().emptyLabel()->text(), t().general.noContent());
    setEntries(numbered(1));
    EXPECT_FALSE(tab().emptyLabel()->isVisible());
}

TEST_F(FileManagerTabTest, ChangingASelectorGoesBackToTheFirstPageAndTheTop) {
    std::vector<FileManagerEntry> all = numbered(60);
    // Leaves 5 images, 3 texts and 52 other files, all 10 bytes long and from the local network.
    // The row counts below follow from this.
    for (int i = 0; i < 5; ++i) all[static_cast<size_t>(i)].fileType = FileType::image;
    for (int i = 5; i < 8; ++i) all[static_cast<size_t>(i)].fileType = FileType::text;
    setEntries(all);
    tab().loadMore();
    tab().list()->verticalScrollBar()->setValue(tab().list()->verticalScrollBar()->maximum());
    // The cases build on each other: each change is made on top of the selectors the one before it
    // left, so their order matters. The size case, for one, still has the search text in place.
    const struct Case {
        const char* what;
        std::function<void()> change;
        int rows;
    } cases[] = {
        {"type", [&] { tab().typeBar()->setCurrentIndex(static_cast<int>(FileManagerTabType::images)); }, 5},
        {"texts are documents", [&] { tab().typeBar()->setCurrentIndex(static_cast<int>(FileManagerTabType::documents)); }, 3},
        {"back to all", [&] { tab().typeBar()->setCurrentIndex(0); }, 20},
        {"source", [&] { tab().sourceButton(FileSourceType::cloudDisk)->click(); }, 0},
        {"source all", [&] { tab().sourceButton(FileSourceType::all)->click(); }, 20},
        {"search", [&] { tab().searchField()->setText(QStringLiteral("  FILE-1 ")); }, 11},
        {"size", [&] { tab().sizeButton()->menu()->actions()[static_cast<int>(FileSizeType::large)]->trigger(); }, 0},
    };
    for (const Case& c : cases) {
        // Loads the second page whenever the case before left a full first one; otherwise page 0
        // afterwards would prove nothing. The first case starts with 40 rows, loaded above.
        if (tab().model().rowCount() == 20) tab().loadMore();
        c.change();
        EXPECT_EQ(tab().page(), 0) << c.what;
        EXPECT_EQ(tab().model().rowCount(), c.rows) << c.what;
        EXPECT_EQ(tab().list()->verticalScrollBar()->value(), 0) << c.what;
    }
    // The filter holds the trimmed text but keeps its capitals, so case is ignored in the
    // comparison and not by changing the text.
    EXPECT_EQ(tab().filter().search, QStringLiteral("FILE-1"));
    EXPECT_EQ(tab().sizeButton()->text(), t().general.large());
}

TEST_F(FileManagerTabTest, FollowsTheListKeepingItsPages) {
    std::vector<FileManagerEntry> all = numbered(50);
    setEntries(all);
    tab().loadMore();
    QScrollBar* bar = tab().list()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int middle = bar->value();
    // Without room to scroll, the checks for a kept position would hold by themselves.
    ASSERT_GT(middle, 0);

    // Removed entries: same pages, no scrolling.
    all.erase(all.begin() + 45, all.end());
    setEntries(all);
    EXPECT_EQ(tab().page(), 1);
    EXPECT_EQ(tab().model().rowCount(), 40);
    EXPECT_EQ(bar->value(), middle);

    // A change that keeps the length still shows.
    all[0].name = QStringLiteral("renamed.bin");
    setEntries(all);
    EXPECT_EQ(tab().model().entry(0).name, QStringLiteral("renamed.bin"));

    // Added entries: same pages, back to the top where they are.
    std::vector<FileManagerEntry> more = numbered(3, "new");
    more.insert(more.end(), all.begin(), all.end());
    // With 3 new entries in front the list has 48. Two pages stay loaded, so there are 40 rows
    // again, but the view returns to the top, where the new ones are.
    setEntries(more);
    EXPECT_EQ(tab().page(), 1);
    EXPECT_EQ(tab().model().rowCount(), 40);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(tab().model().entry(0).name, QStringLiteral("new-0.bin"));
}

TEST_F(FileManagerTabTest, OpensPicturesInTheGalleryVideosAloneAndOtherFilesWithTheSystem) {
    const FileManagerEntry first = entry(QStringLiteral("a.png"), FileType::image, 1, FileManagerEntrySource::cloudDisk, 1);
    const FileManagerEntry video = entry(QStringLiteral("b.mp4"), FileType::video, 1, FileManagerEntrySource::cloudDisk, 2);
    const FileManagerEntry second = entry(QStringLiteral("c.png"), FileType::image, 1, FileManagerEntrySource::cloudDisk, 3);
    const FileManagerEntry archive = entry(QStringLiteral("d.zip"), FileType::other, 1, FileManagerEntrySource::cloudDisk, 4);
    // Pictures and other kinds alternate, so that a row number in the list differs from the
    // position among the pictures.
    setEntries({first, video, second, archive});

    tab().openEntry(second);
    ASSERT_EQ(pushed_.size(), 1u);
    auto* gallery = qobject_cast<FileGalleryPage*>(pushed_[0].page);
    ASSERT_NE(gallery, nullptr);
    // The gallery brings its own close button, so it is pushed without the navigator's bar.
    EXPECT_FALSE(pushed_[0].withBar);
    // c.png is row 2 of the list but index 1 in the gallery, since the video between them is left
    // out.
    EXPECT_EQ(gallery->current(), 1);  // the pictures only: a.png, c.png
    auto* shown = qobject_cast<ImagePreviewWidget*>(gallery->body());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->heroTag(), QStringLiteral("c.png"));
    gallery->previousButton()->click();
    EXPECT_EQ(qobject_cast<ImagePreviewWidget*>(gallery->body())->path(), first.path);
    // The button asks the shell to pop and does not delete the page itself, so pushed_[0] stays
    // valid for TearDown.
    gallery->closeButton()->click();
    EXPECT_EQ(pops_, 1);

    tab().openEntry(video);
    ASSERT_EQ(pushed_.size(), 2u);
    auto* player = qobject_cast<VideoPreviewWidget*>(pushed_[1].page);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->path(), video.path);
    EXPECT_EQ(pushed_[1].title, QStringLiteral("b.mp4"));

    // The archive goes to the openFile service with its type and path, and not through push.
    tab().openEntry(archive);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], std::make_pair(FileType::other, archive.path));
}

// PDF and text files open on the program's own pages in the window's navigator, reached from the
// keyboard, whatever the desktop has for them; a picture still opens in the gallery, and a file
// gone since the last refresh is only told.
TEST_F(FileManagerTabTest, PdfAndTextFilesOpenOnTheProgramsOwnPages) {
    FileManagerEntry paper = entry(QStringLiteral("notes.pdf"), FileType::pdf);
    // Has to come after entry(), which has just made an empty file at this path.
    writePdf(paper.path, 3);
    FileManagerEntry text = entry(QStringLiteral("notes.txt"), FileType::text);
    writeText(text.path, "first line\nsecond line");
    const FileManagerEntry picture = entry(QStringLiteral("a.png"), FileType::image);
    FileManagerEntry goneText = entry(QStringLiteral("gone.txt"), FileType::text);
    FileManagerEntry gonePaper = entry(QStringLiteral("gone.pdf"), FileType::pdf);
    // The entries stay in the list while their files are gone, as when something deletes a file
    // between two refreshes.
    QFile::remove(goneText.path);
    QFile::remove(gonePaper.path);
    setEntries({paper, text, picture, goneText, gonePaper});

    // The tab at the bottom of the window's navigator, as in the shell.
    ShellNavigator* navigator = nullptr;
    FileManagerTabServices services;
    services.files = files_.get();
    services.menu.files = files_.get();
    // Stands for the desktop's own programs. opened_ has to stay empty to the end of the test.
    services.openFile = [this](QWidget*, FileType type, const QString& path) { opened_.push_back({type, path}); };
    services.push = [&navigator](QWidget* page, const QString& title, QWidget* barAction, bool withBar) {
        navigator->push(page, title, barAction, withBar);
    };
    services.pop = [&navigator] { navigator->pop(); };
    auto* shown = new FileManagerTab(services);
    navigator = new ShellNavigator(shown, &window_);
    navigator->resize(window_.size());
    window_.show();
    // Finds the row by its path, makes it current and presses Enter. sendEvent delivers the key
    // before it returns, so the new page can be checked straight away.
    const auto openWithEnter = [&](const FileManagerEntry& wanted) {
        const FileListModel& model = shown->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.entry(row).path == wanted.path) shown->list()->setCurrentIndex(model.index(row));
        }
        shown->list()->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(shown->list(), &enter);
    };
    const auto backToTheList = [&] {
        navigator->popToRoot();
        // Going back may take some turns of the event loop, so the next file is opened once the
        // list is the only page again.
        ASSERT_TRUE(processEventsUntil([&] { return navigator->count() == 1; }));
    };

    openWithEnter(paper);
    ASSERT_EQ(navigator->count(), 2);
    // The page is searched for below the current widget because the navigator puts it inside a
    // widget of its own together with the bar.
    auto* pdfPage = navigator->currentWidget()->findChild<PDFPreviewPage*>();
    ASSERT_NE(pdfPage, nullptr);
    EXPECT_EQ(pdfPage->pageCount(), 3) << "the page shows the file opened";
    EXPECT_TRUE(pdfPage->errorText().isEmpty());
    EXPECT_EQ(barTitle(*navigator), t().general.viewPdf());
    backToTheList();

    openWithEnter(text);
    ASSERT_EQ(navigator->count(), 2);
    auto* textPage = navigator->currentWidget()->findChild<TextTilePreviewPage*>();
    ASSERT_NE(textPage, nullptr);
    EXPECT_EQ(barTitle(*navigator), t().general.viewTextFile());
    // The text is loaded after the page opens, so its content is compared once there is a value.
    ASSERT_TRUE(processEventsUntil([&] { return textPage->text().has_value(); }));
    EXPECT_EQ(*textPage->text(), QStringLiteral("first line\nsecond line"));
    // Its copy button sits in the bar, named and reached from the keyboard.
    QToolButton* copy = textPage->copyButton();
    EXPECT_TRUE(copy->isVisibleTo(navigator->currentWidget()));
    // The button belongs to the page but has been handed over as the bar's action, so it no longer
    // sits inside the page.
    EXPECT_FALSE(textPage->isAncestorOf(copy));
    EXPECT_EQ(copy->accessibleName(), t().general.copy());
    EXPECT_TRUE(copy->focusPolicy() & Qt::TabFocus);
    backToTheList();

    openWithEnter(picture);
    ASSERT_EQ(navigator->count(), 2);
    EXPECT_NE(navigator->currentWidget()->findChild<FileGalleryPage*>(), nullptr);
    backToTheList();

    for (const FileManagerEntry& gone : {goneText, gonePaper}) {
        SCOPED_TRACE(gone.name.toStdString());
        openWithEnter(gone);
        // No page may be pushed for a missing file; a toast on the list is all that happens.
        EXPECT_EQ(navigator->count(), 1);
        EXPECT_EQ(toast(), t().general.fileNotExist());
    }
    EXPECT_TRUE(opened_.empty()) << "nothing went to the desktop";
}

TEST_F(FileManagerTabTest, ADraggedRowCarriesItsFileOrElseItsName) {
    FileManagerEntry there = entry(QStringLiteral("there.txt"));
    FileManagerEntry gone = entry(QStringLiteral("gone.txt"));
    QFile::remove(gone.path);
    setEntries({there, gone});
    const FileListModel& model = tab().model();
    // mimeData hands the caller a new object to delete, hence the unique_ptr.
    std::unique_ptr<QMimeData> file(model.mimeData({model.index(0)}));
    ASSERT_EQ(file->urls().size(), 1);
    EXPECT_EQ(file->urls()[0].toLocalFile(), there.path);
    std::unique_ptr<QMimeData> name(model.mimeData({model.index(1)}));
    // A link to a missing file would be of no use where it is dropped, so the row carries its name
    // as plain text instead.
    EXPECT_FALSE(name->hasUrls());
    EXPECT_EQ(name->text(), QStringLiteral("gone.txt"));
}

// No text of the file manager is cut off in any language, empty and with files of every kind and
// source, in the page area of the smallest window (its width less the navigation column) and of
// the default one.
TEST_F(FileManagerTabTest, EveryLocalesTextsFitTheirRoom) {
    // The tab lives on the stack, so the check has to measure it before this function returns.
    const auto showTab = [this](QSize window, const FitCheck& check) {
        FileManagerTabServices services;
        services.files = files_.get();
        FileManagerTab shown(services);
        shown.resize(window);
        check(shown);
    };
    const std::initializer_list<QSize> pageAreas{QSize(320, 500), kDefaultWindowSize};
    // Comes before setEntries, while the list is still empty; the second call repeats the same
    // check with rows in it.
    expectTextsFitInEveryLocale({{"no files", showTab}}, pageAreas);
    setEntries({entry(QStringLiteral("holiday.png"), FileType::image, 2'400'000, FileManagerEntrySource::localNetwork),
                entry(QStringLiteral("quarterly report with a very long file name indeed.pdf"), FileType::pdf, 880'000,
                      FileManagerEntrySource::cloudAssistant, 3600),
                entry(QStringLiteral("clip.mp4"), FileType::video, 734'003'200, FileManagerEntrySource::cloudDisk, 7200)});
    expectTextsFitInEveryLocale({{"files", showTab}}, pageAreas);
}

// The size button shows its whole label and its arrow beside it, on the side the label ends:
// in every locale, for each size class, in the page area of the smallest window.
TEST_F(FileManagerTabTest, TheSizeButtonShowsItsWholeLabelWithTheArrowAtItsEnd) {
    // The columns where two pictures of the button differ.
    const auto columnsApart = [](const QImage& one, const QImage& other) {
        std::vector<int> columns;
        for (int x = 0; x < one.width(); ++x) {
            for (int y = 0; y < one.height(); ++y) {
                if (one.pixel(x, y) != other.pixel(x, y)) {
                    columns.push_back(x);
                    break;
                }
            }
        }
        return columns;
    };
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    for (const AppLocale locale : AppLocaleUtils::locales) {
        locales.setLocale(locale);
        // A new tab in each language, so the button's size owes nothing to the label of the
        // language before. tab() makes it again because tab_ is null.
        delete tab_;
        tab_ = nullptr;
        FileManagerTab& shown = tab();
        shown.resize(320, 500);
        QToolButton* button = shown.sizeButton();
        for (QAction* size : button->menu()->actions()) {
            SCOPED_TRACE(languageTag(locale).toStdString() + " " + size->text().toStdString());
            // Chooses the class as a click in the menu would, which puts its name on the button.
            size->trigger();
            processEventsUntil([] { return false; }, 20);
            EXPECT_TRUE(shown.rect().contains(QRect(button->mapTo(&shown, QPoint()), button->size())));
            // The button whole, without its text, and without its text and its menu, at one size.
            button->setFixedSize(button->size());
            const QImage whole = button->grab().toImage();
            button->setText({});
            const QImage arrowOnly = button->grab().toImage();
            QMenu* menu = button->menu();
            button->setMenu(nullptr);
            const QImage bare = button->grab().toImage();
            // Menu, text and free size are all put back, so the next class finds the button as it
            // was.
            button->setMenu(menu);
            button->setText(size->text());
            button->setMinimumSize(0, 0);
            button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            // What changes when the menu goes is the arrow, and what changes when the text goes is
            // the label. This gives the place of each without knowing how the style draws them.
            const std::vector<int> arrow = columnsApart(arrowOnly, bare);
            const std::vector<int> text = columnsApart(whole, arrowOnly);
            ASSERT_FALSE(arrow.empty());
            ASSERT_FALSE(text.empty());
            // The drawn letters may be a little narrower than the width the font reserves for
            // them, so 4 pixels are allowed. Ink from column 10 to 57 gives 47 + 4 = 51 and passes
            // for a label of up to 51 pixels; a shortened one falls below its full width.
            EXPECT_GE(text.back() - text.front() + 4, button->fontMetrics().horizontalAdvance(size->text()))
                << "label cut or elided";
            if (locale == AppLocale::ar) {
                // Asks for a small gap as well as the right side: with the arrow ending in column
                // 14 the label may begin in column 17 at the earliest.
                EXPECT_LT(arrow.back() + 2, text.front()) << "arrow not left of the label";
            } else {
                EXPECT_LT(text.back() + 2, arrow.front()) << "arrow not right of the label";
            }
        }
    }
    locales.setLocale(AppLocale::en);
}

// In the page area of the smallest window, in every language and both themes: the source filters
// all show whole inside the screen, nothing scrolls sideways, and the type tabs end in the page's
// own colour, not in a dark square behind their scroll buttons.
TEST_F(FileManagerTabTest, TheFilterRowsFitTheSmallestWindow) {
    // applyTheme changes the whole application, so palette and style sheet are kept here and put
    // back at the end for the tests that follow.
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    for (const bool dark : {false, true}) {
        applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
        for (const AppLocale locale : AppLocaleUtils::locales) {
            SCOPED_TRACE(languageTag(locale).toStdString() + (dark ? " dark" : " light"));
            locales.setLocale(locale);
            // The tab is made after both theme and language are set, so it shows how it opens and
            // not how it follows a change.
            delete tab_;
            tab_ = nullptr;
            FileManagerTab& shown = tab();
            shown.resize(320, 500);
            shown.show();
            processEventsUntil([] { return false; }, 30);
            for (const FileSourceType source : {FileSourceType::all, FileSourceType::localNetwork, FileSourceType::cloudDisk,
                                                FileSourceType::cloudAssistant}) {
                const QPushButton* button = shown.sourceButton(source);
                ASSERT_TRUE(button->isVisible());
                // The button's position is turned into the tab's coordinates, because its own are
                // relative to whatever parent it sits in.
                const QRect inTab(button->mapTo(&shown, QPoint()), button->size());
                EXPECT_TRUE(shown.rect().contains(inTab)) << button->text().toStdString();
                // Lying inside the tab is not enough: a button squeezed below the width it asks
                // for would cut its label.
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            }
            // A bar that is visible and has somewhere to go means that the content is wider than
            // its room. Vertical bars are left alone, as the list may scroll.
            for (const QScrollBar* bar : shown.findChildren<QScrollBar*>())
                EXPECT_FALSE(bar->orientation() == Qt::Horizontal && bar->isVisible() && bar->maximum() > 0);
            // The tab bar's trailing end: no run of pixels far darker than the page behind it.
            QTabBar* tabs = shown.typeBar();
            // Grabs the area from the whole tab and not from the tab bar alone, so the page behind
            // the bar is in the picture.
            const QImage picture = shown.grab(QRect(tabs->mapTo(&shown, QPoint()), tabs->size())).toImage();
            const int page = qGray(shown.palette().color(QPalette::Window).rgb());
            int darkColumns = 0;
            // The trailing end is on the left in Arabic and on the right elsewhere. The loop walks
            // 24 columns inwards: in a picture 300 wide it looks at columns 299 down to 276, or at
            // 0 to 23 in Arabic.
            const int edge = locale == AppLocale::ar ? 0 : picture.width() - 1;
            for (int step = 0; step < 24 && step < picture.width(); ++step) {
                const int x = locale == AppLocale::ar ? edge + step : edge - step;
                int darkPixels = 0;
                // The difference counts in both directions, so against a dark page a block far
                // lighter than it is found as well.
                for (int y = 0; y < picture.height(); ++y)
                    if (std::abs(qGray(picture.pixel(x, y)) - page) > 100) ++darkPixels;
                // Letters and thin lines cover less of a column than a filled block does, so a
                // column counts when more than half of it stands out.
                if (darkPixels > picture.height() / 2) ++darkColumns;
            }
            EXPECT_EQ(darkColumns, 0);
            // With the folder set, the same run also leaves a picture for each language and theme.
            // The folder has to exist, as it is not created here.
            const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
            if (!folder.isEmpty()) {
                shown.grab().save(folder + QStringLiteral("/filter-rows-%1-%2.png").arg(languageTag(locale), dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        }
    }
    locales.setLocale(AppLocale::en);
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

// A row names the kind of its file in the window's language, on screen and to screen readers.
TEST_F(FileManagerTabTest, RowsNameTheKindOfTheirFileInTheWindowsLanguage) {
    struct Case {
        AppLocale locale;
        FileType type;
        QString kind;
    };
    const Case cases[] = {
        {AppLocale::en, FileType::image, QStringLiteral("image")},
        {AppLocale::ar, FileType::image, QStringLiteral("صورة")},
        {AppLocale::ar, FileType::video, QStringLiteral("فيديو")},
        {AppLocale::ar, FileType::other, QStringLiteral("آخر")},
        {AppLocale::jaJp, FileType::video, QStringLiteral("動画")},
        {AppLocale::koKr, FileType::text, QStringLiteral("텍스트")},
        {AppLocale::ruRu, FileType::text, QStringLiteral("текст")},
        {AppLocale::zhCn, FileType::image, QStringLiteral("图片")},
        {AppLocale::zhHk, FileType::video, QStringLiteral("影片")},
        {AppLocale::zhTw, FileType::other, QStringLiteral("其他")},
    };
    LocaleSettings& locales = LocaleSettings::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(languageTag(c.locale).toStdString() + " " + fileTypeNameOf(c.type).toStdString());
        locales.setLocale(c.locale);
        const FileManagerEntry shown = entry(QStringLiteral("a.bin"), c.type);
        const QString details = FileListModel::detailsOf(shown);
        // The kind has to come first and be followed by the separator, so a longer word that
        // merely begins with it does not pass.
        EXPECT_TRUE(details.startsWith(c.kind + QStringLiteral(" · "))) << details.toStdString();
        // In the other languages the internal name of the type must not show through. English is
        // left out because there the internal name can be the shown word itself, as "image" is.
        if (c.locale != AppLocale::en) {
            EXPECT_FALSE(details.contains(fileTypeNameOf(c.type), Qt::CaseInsensitive)) << details.toStdString();
        }
        // A model on its own, without a tab, is enough to read what a screen reader is told.
        FileListModel model;
        model.reset({shown});
        EXPECT_TRUE(model.data(model.index(0, 0), Qt::AccessibleTextRole).toString().contains(c.kind));
    }
    locales.setLocale(AppLocale::en);
}

// The screen, its total and the menu of a file speak the window's language: no Chinese in an
// English or an Arabic window, and the Arabic labels follow the mirrored layout.
// The gallery's buttons are named in the window's language and reached from the keyboard; in
// Arabic the previous one stands on the right and the left arrow key leads forward.
TEST_F(FileManagerTabTest, TheGallerysButtonsSpeakTheWindowsLanguageAndMirror) {
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    const std::vector<FileManagerEntry> media = {entry(QStringLiteral("a.png"), FileType::image),
                                                 entry(QStringLiteral("b.png"), FileType::image),
                                                 entry(QStringLiteral("c.png"), FileType::image)};
    for (const AppLocale locale : AppLocaleUtils::locales) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        locales.setLocale(locale);
        // Starts at the middle one of three pictures, so there is a neighbour on both sides and no
        // arrow key is stopped by an end.
        FileGalleryPage gallery(media, 1);
        gallery.resize(400, 500);
        gallery.show();
        const struct Button {
            QToolButton* button;
            QString name;
        } buttons[] = {{gallery.previousButton(), t().general.previousPage()},
                       {gallery.nextButton(), t().general.nextPage()},
                       {gallery.closeButton(), t().general.close()}};
        for (const Button& b : buttons) {
            EXPECT_EQ(b.button->accessibleName(), b.name);
            EXPECT_TRUE(b.button->focusPolicy() & Qt::TabFocus) << b.name.toStdString();
        }
        // Guards against a translation that was left in English, which the comparison with t()
        // above would let through.
        if (locale != AppLocale::en) {
            EXPECT_NE(gallery.previousButton()->accessibleName(), QStringLiteral("Previous"));
            EXPECT_NE(gallery.nextButton()->accessibleName(), QStringLiteral("Next"));
        }
        const bool mirrored = locale == AppLocale::ar;
        // Compares the order with the direction, so it demands the swap in Arabic and forbids it
        // everywhere else.
        EXPECT_EQ(gallery.previousButton()->x() > gallery.nextButton()->x(), mirrored);
        // The arrow keys follow the direction too.
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(&gallery, &left);
        // From index 1 the left key leads back to 0, and in Arabic on to 2.
        EXPECT_EQ(gallery.current(), mirrored ? 2 : 0);
    }
    locales.setLocale(AppLocale::en);
}

TEST_F(FileManagerTabTest, TheScreenAndTheMenuOfAFileShowOnlyTheWindowsLanguage) {
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        locales.setLocale(locale);
        delete tab_;
        tab_ = nullptr;
        FileManagerTab& shown = tab();
        setEntries({entry(QStringLiteral("report.pdf"), FileType::pdf, 19354)});
        ASSERT_TRUE(processEventsUntil([&] { return shown.model().rowCount() == 1; }));
        // 19354 / 1024 = 18.9, rounded to one digit. The number is written the same way in both
        // languages, while the words around it may change.
        EXPECT_TRUE(shown.totalLabel()->text().contains(QStringLiteral("18.9 KB"))) << shown.totalLabel()->text().toStdString();

        QStringList menu;
        // Set before the menu is requested, because the request returns once the menu has closed.
        // The callback runs while the menu is open, takes its texts and closes it, which lets the
        // test go on.
        QTimer::singleShot(0, [&menu] {
            auto* popped = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popped) return;
            menu = shownTexts(popped);
            popped->close();
        });
        emit shown.list()->customContextMenuRequested(shown.list()->visualRect(shown.model().index(0, 0)).center());
        // Six is the number of entries on a desktop. It also catches a menu that did not open,
        // since the list of texts would then be empty and the loop below would check nothing.
        EXPECT_EQ(menu.size(), 6) << menu.join(u'\n').toStdString();
        for (const QString& text : menu) EXPECT_FALSE(holdsCjk(text)) << text.toStdString();
        EXPECT_EQ(cjkTexts(&shown), QStringList{});
        // Labels tied to the left side would stay there in the mirrored layout, so this is asked
        // in Arabic alone.
        if (locale == AppLocale::ar) {
            EXPECT_EQ(labelsFixedLeft(&shown), QStringList{});
        }
    }
    locales.setLocale(AppLocale::en);
}

// The search field's clear button, shown once there is something to clear, is a keyboard stop
// a screen reader names in the window's language, also after a change of language.
TEST_F(FileManagerTabTest, TheSearchsClearButtonIsNamedInTheWindowsLanguage) {
    LocaleSettings& locales = LocaleSettings::instance();
    locales.setLocale(AppLocale::en);
    const TranslationProvider provider(locales);
    FileManagerTab& shown = tab();
    shown.searchField()->setText(QStringLiteral("report"));
    // Looks the button up anew at each call and skips hidden ones, so the result is null until the
    // field has something to clear.
    const auto clearButton = [&shown]() -> QToolButton* {
        for (QToolButton* button : shown.searchField()->findChildren<QToolButton*>())
            if (button->isVisibleTo(&shown)) return button;
        return nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] { return clearButton() != nullptr; }));
    // English comes twice, so the name has to change on the way to Arabic and also on the way
    // back, in one and the same tab.
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar, AppLocale::en}) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        locales.setLocale(locale);
        // Asks the accessibility interface and not the widget, as this is the name a screen reader
        // gets.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(clearButton())->text(QAccessible::Name), t().general.clear());
        EXPECT_EQ(badlyNamedControls(&shown), QStringList());
    }
    // The button still has to do its work after its name has changed three times over.
    clearButton()->click();
    EXPECT_TRUE(shown.searchField()->text().isEmpty());
}

// An open file manager follows a change of language: its header, total, filters, tabs and
// search field.
TEST_F(FileManagerTabTest, FollowsALanguageSwitchAtOnce) {
    setEntries({entry(QStringLiteral("holiday.png"), FileType::image, 2'400'000)});
    // The helper receives a way to make the tab and not a finished one, so it decides itself in
    // which language a tab is opened. The entries live in the notifier, so every tab made this way
    // shows the same file.
    expectFollowsLanguageSwitch([this] {
        FileManagerTabServices services;
        services.files = files_.get();
        return std::make_unique<FileManagerTab>(services);
    });
}

// The tab as pictures, light and dark: opened in English and switched to Arabic and back while
// shown, its header, total, filters, tabs and rows look as in a tab opened in the new language.
class FileManagerLanguageSwitchScreenshots : public FileManagerFixture {};

TEST_F(FileManagerLanguageSwitchScreenshots, TheHeaderFiltersAndTabsFollowTheSwitch) {
    // Set once for all tabs made below, so the switched tab and the one opened in the new language
    // have the same rows and can differ only through the language.
    setEntries({entry(QStringLiteral("notes.txt"), FileType::text, 12'000), entry(QStringLiteral("report.pdf"), FileType::pdf, 2'400'000),
                entry(QStringLiteral("setup.bin"), FileType::other, 700)});
    expectSwitchedScreenLooksFresh(QStringLiteral("filemanager"), [this] {
        FileManagerTabServices services;
        services.files = files_.get();
        auto tab = std::make_unique<FileManagerTab>(services);
        // One fixed size for each tab made here, without which the pictures could not be compared.
        tab->resize(kDefaultWindowSize);
        return tab;
    });
}

}  // namespace
}  // namespace qm::test
