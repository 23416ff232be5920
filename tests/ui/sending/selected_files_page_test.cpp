// The outbox screen over a real pending-send list kept in a real database file.
#include "ui/sending/selected_files_page.h"

#include "core/db/db_test_support.h"
#include "core/db/select_file_dao.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "sending_test_support.h"
#include "support/accessibility_check.h"
#include "ui/sending/outbox_entry_delegate.h"
#include "ui/sending/outbox_entry_list.h"
#include "ui/sending/pending_files_model.h"
#include "ui/sending/selected_files_button.h"
#include "ui/shell/shell_navigator.h"
#include "ui/views/decorations.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

namespace qm::test {
namespace {

// An upper bound for waiting on the database and the window system; a wait ends as soon as its
// condition holds.
constexpr int kPatience = 30000;

// One record for each call of the openFile hook, so the tests can check that a click or key opened
// an entry once, and with which path.
struct Opened {
    FileType type;
    QString path;
};

// An entry held only in memory, as a picker without files could hand it over.
CrossFile memoryEntry(const QString& name, qint64 size = 3) {
    // Neither a path nor any content is set, which is what makes the entry impossible to open. The
    // size is just a stated number with no data behind it, so large totals cost nothing.
    CrossFile memory;
    memory.name = name;
    memory.fileType = FileType::image;
    memory.size = size;
    return memory;
}

// Puts a real notifier on a database of its own and replaces what the page would do outside itself
// (closing, web share, opening, editing) with hooks that record the call. Tests change the list
// through files_ or the page and then compare the page, the notifier and the stored rows.
class SelectedFilesPageTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Needs the database that the base class has just set up. TearDown goes the other way
        // round and drops the notifier before the base class takes the database down.
        files_ = std::make_unique<SelectedSendingFilesNotifier>(database(), appSupportDir());
        hooks_.close = [this] { ++closes_; };
        hooks_.openWebShare = [this](const std::vector<CrossFile>& entries) { shared_.push_back(entries); };
        hooks_.openFile = [this](QWidget*, FileType type, const QString& path) { opened_.push_back({type, path}); };
        // Stands in for the edit dialog: it records the text offered and returns answer_. That is
        // empty until a test sets it, so editing counts as cancelled by default.
        hooks_.editText = [this](QWidget*, const QString& text) {
            asked_.push_back(text);
            return answer_;
        };
    }
    void TearDown() override {
        files_.reset();
        DatabaseTest::TearDown();
    }

    // The content is a run of x's of the given length, so sizes are exact but the bytes say
    // nothing about the file's type.
    QString writeFile(const QString& name, qint64 size) {
        const QString path = homePath() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }
    // Waits until the list has finished adding. ASSERT_TRUE leaves only this helper when it fails;
    // the test that called it goes on.
    void addPaths(const QStringList& paths) { ASSERT_TRUE(await(files_->addFilePaths(paths)).ok()); }
    void addText(const QString& text) { ASSERT_TRUE(await(files_->addMessage(text)).ok()); }
    void addInMemory(std::vector<CrossFile> entries) {
        // The entries are in their final form already, so the conversion that addFiles asks for
        // hands them back as they are.
        const auto same = [](const CrossFile& entry) -> Result<CrossFile> { return entry; };
        ASSERT_TRUE(await(files_->addFiles<CrossFile>(entries, same, false)).ok());
    }
    // Reads the notifier and not the page, so a test can tell a wrong list from a wrong display.
    std::vector<QString> names() const {
        std::vector<QString> list;
        for (const CrossFile& entry : files_->state()) list.push_back(entry.name);
        return list;
    }
    // Counts the rows through a separate DAO, which shows what was really stored and not what the
    // notifier holds in memory.
    std::size_t storedRows() { return valueOf(await(SelectFileDao(database()).getList())).size(); }

    // A page in a window of its own, laid out, so that rows have their places.
    std::unique_ptr<SelectedFilesPage> showPage(Qt::LayoutDirection direction = Qt::LeftToRight) {
        auto page = std::make_unique<SelectedFilesPage>(*files_, hooks_);
        page->setLayoutDirection(direction);
        page->resize(500, 600);
        page->show();
        page->activateWindow();
        // Keyboard focus goes to the active window, so the list is focused only after the window
        // system has activated this one.
        EXPECT_TRUE(processEventsUntil([&] { return page->isActiveWindow(); }, kPatience));
        page->entryList()->setFocus(Qt::TabFocusReason);
        return page;
    }

    static QModelIndex rowOf(const SelectedFilesPage& page, int row) { return page.entryList()->model()->index(row, 0); }
    static QString titleOf(const SelectedFilesPage& page, int row) { return rowOf(page, row).data().toString(); }
    // The size is read from the accessible description, so this checks what a screen reader is
    // told along with the value.
    static QString sizeOf(const SelectedFilesPage& page, int row) {
        return rowOf(page, row).data(Qt::AccessibleDescriptionRole).toString();
    }
    static int rowCount(const SelectedFilesPage& page) { return page.entryList()->model()->rowCount(); }
    // Builds the entry's menu without showing it and deletes it afterwards. Disabled actions get "
    // (off)" appended, so one list of strings covers both the texts and their state.
    static QStringList menuOf(const SelectedFilesPage& page, int row) {
        QMenu* menu = page.entryList()->makeEntryMenu(row);
        QStringList texts;
        for (const QAction* action : menu->actions()) texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        delete menu;
        return texts;
    }
    // Clicks the place of a row's button, as the delegate paints it in the list's direction.
    static void clickButton(const SelectedFilesPage& page, int row, QRect (*place)(const QRect&, Qt::LayoutDirection)) {
        // The place comes from the delegate's own geometry functions, so the click follows the
        // painting if the layout changes. visualRect() is in viewport coordinates, which is why
        // the viewport gets the click and not the list.
        OutboxEntryList* list = page.entryList();
        clickAt(list->viewport(), QRectF(place(list->visualRect(rowOf(page, row)), list->layoutDirection())).center());
    }
    // Sends only the press, straight to the widget and synchronously; the list acts on the press
    // and needs no release.
    static void press(QWidget* target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
    }
    // Both sides have to agree: the notifier may already hold the new list while the page's rows
    // have yet to follow. Checks on rows made after this wait see the settled state.
    bool waitForCount(const SelectedFilesPage& page, std::size_t count) {
        return processEventsUntil([&] { return files_->state().size() == count && rowCount(page) == int(count); },
                                  kPatience);
    }

    std::unique_ptr<SelectedSendingFilesNotifier> files_;
    SelectedFilesPageHooks hooks_;
    int closes_ = 0;
    std::vector<std::vector<CrossFile>> shared_;
    std::vector<Opened> opened_;
    std::vector<QString> asked_;
    std::optional<QString> answer_;
};

TEST_F(SelectedFilesPageTest, SummaryAndRowsFollowTheListWhoeverChangesIt) {
    // The page is not shown in this test, so the labels and rows must follow the list without
    // being visible.
    SelectedFilesPage page(*files_, hooks_);
    SelectedFilesButton outbox(*files_, {});
    EXPECT_EQ(page.filesLabel()->text(), QStringLiteral("Files: 0"));
    EXPECT_EQ(page.sizeLabel()->text(), QStringLiteral("Size: 0 B"));
    EXPECT_EQ(rowCount(page), 0);
    EXPECT_EQ(outbox.badge(), nullptr);
    EXPECT_EQ(outbox.toolTip(), QStringLiteral("Outbox"));
    EXPECT_EQ(SelectedFilesPage::title(), QStringLiteral("Outbox"));
    EXPECT_EQ(page.webShareButton()->text(), QStringLiteral("Web Share"));

    addPaths({writeFile(QStringLiteral("photo.jpg"), 5), writeFile(QStringLiteral("report.pdf"), 2048)});
    addText(QStringLiteral("first line\nsecond line"));
    ASSERT_TRUE(waitForCount(page, 3));

    EXPECT_EQ(page.filesLabel()->text(), QStringLiteral("Files: 3"));
    EXPECT_EQ(page.sizeLabel()->text(), QStringLiteral("Size: 2.0 KB"));  // 5 + 2048 + 22 bytes
    // The newest addition stands first, while files added in one call keep their order. A text is
    // titled by its content in quotes with the line break turned into a blank, and it alone has an
    // edit action.
    const struct {
        QString title;
        QString size;
        QStringList menu;
    } expected[] = {
        {QStringLiteral("\"first line second line\""), QStringLiteral("22 B"),
         {QStringLiteral("Open"), QStringLiteral("Edit \"first line second line\""),
          QStringLiteral("Delete \"first line second line\"")}},
        {QStringLiteral("photo.jpg"), QStringLiteral("5 B"), {QStringLiteral("Open"), QStringLiteral("Delete photo.jpg")}},
        {QStringLiteral("report.pdf"), QStringLiteral("2.0 KB"), {QStringLiteral("Open"), QStringLiteral("Delete report.pdf")}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(titleOf(page, i), expected[i].title);
        EXPECT_EQ(sizeOf(page, i), expected[i].size);
        EXPECT_EQ(menuOf(page, i), expected[i].menu);
    }
    ASSERT_NE(outbox.badge(), nullptr);

    // Removed elsewhere: the row goes and the summary follows.
    ASSERT_TRUE(await(files_->removeAt(1)).ok());
    ASSERT_TRUE(waitForCount(page, 2));
    EXPECT_EQ(titleOf(page, 1), QStringLiteral("report.pdf"));
    EXPECT_EQ(page.filesLabel()->text(), QStringLiteral("Files: 2"));
    // 2048 + 22 = 2070 bytes still round to 2.0 KB, so here it is the file count that shows the
    // removal.
    EXPECT_EQ(page.sizeLabel()->text(), QStringLiteral("Size: 2.0 KB"));

    // The web-share entry takes the list as it stands.
    page.webShareButton()->click();
    ASSERT_EQ(shared_.size(), 1u);
    // The hook receives the entries in the list's current order, without the one removed above.
    EXPECT_EQ(shared_[0], files_->state());
}

TEST_F(SelectedFilesPageTest, EditingATextPutsTheEditedTextFirstAndCancellingChangesNothing) {
    addText(QStringLiteral("old note"));
    addPaths({writeFile(QStringLiteral("a.txt"), 3)});
    addPaths({writeFile(QStringLiteral("b.png"), 4)});
    const auto page = showPage();
    ASSERT_EQ(rowCount(*page), 3);
    // Each call puts its entry on top, so the text added first is in the last row.
    ASSERT_EQ(titleOf(*page, 2), QStringLiteral("\"old note\""));

    clickButton(*page, 2, OutboxEntryDelegate::editRect);  // cancelled
    ASSERT_EQ(asked_, std::vector<QString>{QStringLiteral("old note")});
    // Leaves time for a change that should not come; an immediate check would miss one that
    // arrives through the event loop.
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(names().size(), 3u);
    EXPECT_EQ(titleOf(*page, 2), QStringLiteral("\"old note\""));
    EXPECT_TRUE(opened_.empty());  // the button is not the card

    // F2 edits the current entry when it is a text, and only then.
    page->entryList()->setCurrentIndex(rowOf(*page, 1));
    press(page->entryList(), Qt::Key_F2);
    // Row 1 is a.txt, a file and not a text, so the count stays at the one question asked by the
    // click.
    EXPECT_EQ(asked_.size(), 1u);
    answer_ = QStringLiteral("new note");
    page->entryList()->setCurrentIndex(rowOf(*page, 2));
    press(page->entryList(), Qt::Key_F2);
    // The row count is 3 before and after the edit, so the title has to be part of the condition.
    // Waiting for the count alone would end at once.
    ASSERT_TRUE(processEventsUntil([&] {
        return rowCount(*page) == 3 && titleOf(*page, 0) == QStringLiteral("\"new note\"");
    }, kPatience));
    EXPECT_EQ(titleOf(*page, 1), QStringLiteral("b.png"));
    EXPECT_EQ(titleOf(*page, 2), QStringLiteral("a.txt"));
    // A text entry carries its content as UTF-8 bytes, so these must change along with the title.
    EXPECT_EQ(QString::fromUtf8(*files_->state().front().bytes), QStringLiteral("new note"));
    EXPECT_EQ(storedRows(), 3u);  // the old text's row went with it
    EXPECT_EQ(closes_, 0);
}

TEST_F(SelectedFilesPageTest, RemovingTheLastEntryClosesTheScreenAndEarlierOnesKeepItOpen) {
    addPaths({writeFile(QStringLiteral("a.txt"), 1), writeFile(QStringLiteral("b.txt"), 1)});
    const auto page = showPage();
    ASSERT_EQ(rowCount(*page), 2);

    // Files added in one call keep their order, so row 0 is a.txt.
    clickButton(*page, 0, OutboxEntryDelegate::deleteRect);
    ASSERT_TRUE(waitForCount(*page, 1));
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("b.txt")});
    EXPECT_EQ(closes_, 0);
    EXPECT_EQ(storedRows(), 1u);
    // The delete button lies on the card, and a click on it must not open the entry as well.
    EXPECT_TRUE(opened_.empty());

    clickButton(*page, 0, OutboxEntryDelegate::deleteRect);
    // Checked before waiting: the screen asks to close on the click itself, while the removal from
    // the list and database is awaited afterwards.
    EXPECT_EQ(closes_, 1);
    ASSERT_TRUE(waitForCount(*page, 0));
    EXPECT_EQ(storedRows(), 0u);
    EXPECT_EQ(page->filesLabel()->text(), QStringLiteral("Files: 0"));
}

TEST_F(SelectedFilesPageTest, ClearAllEmptiesTheBoxAndClosesAtOnceEvenWhenEmpty) {
    addPaths({writeFile(QStringLiteral("a.txt"), 1), writeFile(QStringLiteral("b.txt"), 1)});
    addText(QStringLiteral("hello"));
    SelectedFilesPage page(*files_, hooks_);
    page.clearAllButton()->click();
    EXPECT_EQ(closes_, 1);  // without waiting for the database
    ASSERT_TRUE(waitForCount(page, 0));
    EXPECT_EQ(storedRows(), 0u);
    EXPECT_EQ(page.sizeLabel()->text(), QStringLiteral("Size: 0 B"));

    // The box is empty by now, and the button must still close the screen.
    page.clearAllButton()->click();
    EXPECT_EQ(closes_, 2);
}

TEST_F(SelectedFilesPageTest, TappingOrEnterOpensEntriesThatHaveAPathOnly) {
    const QString photo = writeFile(QStringLiteral("photo.jpg"), 5);
    addPaths({photo});
    addInMemory({memoryEntry(QStringLiteral("pasted.png"))});
    const auto page = showPage();
    ASSERT_EQ(rowCount(*page), 2);
    OutboxEntryList* list = page->entryList();

    // The entry added last is in row 0. The click goes to the middle of the card, away from the
    // buttons.
    clickAt(list->viewport(), QRectF(list->visualRect(rowOf(*page, 0))).center());  // the entry in memory
    EXPECT_TRUE(opened_.empty());
    // The action stays in the menu but is disabled, so the menu has the same layout for entries
    // without a path.
    EXPECT_EQ(menuOf(*page, 0).first(), QStringLiteral("Open (off)"));
    list->setCurrentIndex(rowOf(*page, 0));
    press(list, Qt::Key_Return);
    EXPECT_TRUE(opened_.empty());

    clickAt(list->viewport(), QRectF(list->visualRect(rowOf(*page, 1))).center());
    ASSERT_EQ(opened_.size(), 1u);
    // The file holds only x's, so its type is taken from the name.
    EXPECT_EQ(opened_[0].type, FileType::image);
    EXPECT_EQ(opened_[0].path, photo);
    list->setCurrentIndex(rowOf(*page, 1));
    // Return above and Enter here are different keys in Qt, the second being the one on the
    // keypad; both have to open the entry.
    press(list, Qt::Key_Enter);
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[1].path, photo);
}

TEST_F(SelectedFilesPageTest, DeleteKeepsTheCurrentRowInPlaceAndTheMenuKeyOffersTheEntrysActions) {
    addInMemory({memoryEntry(QStringLiteral("a.png")), memoryEntry(QStringLiteral("b.png")),
                 memoryEntry(QStringLiteral("c.png")), memoryEntry(QStringLiteral("d.png"))});
    const auto page = showPage();
    OutboxEntryList* list = page->entryList();
    ASSERT_TRUE(list->hasFocus());
    // Row 1 is b.png, since entries added in one call keep their order.
    list->setCurrentIndex(rowOf(*page, 1));
    const int scrolled = list->verticalScrollBar()->value();

    press(list, Qt::Key_Delete);
    ASSERT_TRUE(waitForCount(*page, 3));
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("a.png"), QStringLiteral("c.png"), QStringLiteral("d.png")}));
    EXPECT_EQ(list->currentIndex().row(), 1);  // now on the entry that followed
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);

    // The context-menu key opens the current entry's menu; its Delete removes that entry.
    list->setCurrentIndex(rowOf(*page, 2));
    const QPoint corner(1, 1);
    // The position given lies in the list's top corner, away from the current row. For the
    // Keyboard reason the menu must belong to the current entry, d.png, and not to what is under
    // that point.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, corner, list->mapToGlobal(corner));
    QApplication::sendEvent(list, &menuKey);
    QMenu* menu = nullptr;
    // The predicate also stores the menu it finds. The cast gives null while no popup, or one that
    // is no menu, is open.
    ASSERT_TRUE(processEventsUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
                                   kPatience));
    // Open and Delete only: the entry is a picture, and editing is offered for texts.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Delete d.png"));
    menu->actions().at(1)->trigger();
    menu->close();
    ASSERT_TRUE(waitForCount(*page, 2));
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("a.png"), QStringLiteral("c.png")}));
    EXPECT_EQ(list->currentIndex().row(), 1);  // the last row went: the one before it is current
    EXPECT_EQ(closes_, 0);
}

TEST_F(SelectedFilesPageTest, RowsAreNamedByTheirTitleAndDescribedByTheirSize) {
    addPaths({writeFile(QStringLiteral("meeting notes.txt"), 2048)});
    addText(QStringLiteral("see you at noon"));
    const auto page = showPage();
    // No control on the page may lack a usable name; the helper returns the offenders, so a
    // failure prints which they are.
    EXPECT_EQ(test::badlyNamedControls(page.get()), QStringList());

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page->entryList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Outbox"));
    const struct {
        QString name;
        QString description;
    } expected[] = {{QStringLiteral("\"see you at noon\""), QStringLiteral("15 B")},
                    {QStringLiteral("meeting notes.txt"), QStringLiteral("2.0 KB")}};
    // The rows are the only children, with no header among them. Stopping here on a mismatch keeps
    // the loop from asking for a child that does not exist.
    ASSERT_EQ(list->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* row = list->child(i);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), expected[i].name);
        EXPECT_EQ(row->text(QAccessible::Description), expected[i].description);
    }
}

TEST_F(SelectedFilesPageTest, InArabicTheButtonsStandOnTheLeftAndAnswerThere) {
    addText(QStringLiteral("one"));
    addText(QStringLiteral("two"));
    const auto page = showPage(Qt::RightToLeft);
    OutboxEntryList* list = page->entryList();
    const QRect row = list->visualRect(rowOf(*page, 0));
    const QRect remove = OutboxEntryDelegate::deleteRect(row, Qt::RightToLeft);
    const QRect edit = OutboxEntryDelegate::editRect(row, Qt::RightToLeft);
    // From the left the order is delete, edit, then the middle of the row, the mirror image of the
    // left-to-right layout.
    EXPECT_LT(remove.right(), edit.left());
    EXPECT_LT(edit.right(), row.center().x());
    // QStyle::visualRect mirrors within the row: in a row 100 wide starting at 0, a button at x 80
    // with width 10 moves to x 10. Painting and clicking share this geometry, so an error here
    // would make buttons answer in the wrong place.
    EXPECT_EQ(remove, QStyle::visualRect(Qt::RightToLeft, row, OutboxEntryDelegate::deleteRect(row, Qt::LeftToRight)));

    clickButton(*page, 0, OutboxEntryDelegate::deleteRect);
    ASSERT_TRUE(waitForCount(*page, 1));
    // The text added last stood in row 0 and was removed, so "one" moved up.
    EXPECT_EQ(titleOf(*page, 0), QStringLiteral("\"one\""));
    // The edit button lies next to the delete button; no question asked shows that the click did
    // not hit it.
    EXPECT_TRUE(asked_.empty());
}

TEST_F(SelectedFilesPageTest, TenThousandEntriesAreRowsOfOneListNotWidgets) {
    std::vector<CrossFile> many;
    for (int i = 0; i < 10'000; ++i) many.push_back(memoryEntry(QStringLiteral("photo %1.png").arg(i), 1024));
    addInMemory(std::move(many));
    const auto page = showPage();
    ASSERT_EQ(rowCount(*page), 10'000);
    EXPECT_EQ(page->filesLabel()->text(), QStringLiteral("Files: 10000"));
    // 10,000 entries of 1024 bytes are 10,240,000 bytes; divided by 1,048,576 that is 9.77, shown
    // as 9.8.
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("Size: 9.8 MB"));
    // The bound is loose on purpose: what matters is that the number of widgets does not grow with
    // the number of rows.
    EXPECT_LT(page->findChildren<QWidget*>().size(), 100);

    OutboxEntryList* list = page->entryList();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // The last row is the edge case for the selection after a delete: no entry follows it, so the
    // current row has to move up to 9,998.
    list->setCurrentIndex(rowOf(*page, 9'999));
    press(list, Qt::Key_Delete);
    ASSERT_TRUE(waitForCount(*page, 9'999));
    EXPECT_EQ(titleOf(*page, 9'998), QStringLiteral("photo 9998.png"));
    EXPECT_EQ(list->currentIndex().row(), 9'998);

    page->clearAllButton()->click();
    ASSERT_TRUE(waitForCount(*page, 0));
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(page->filesLabel()->text(), QStringLiteral("Files: 0"));
}

TEST_F(SelectedFilesPageTest, TheOutboxButtonCountsAndOpensTheScreen) {
    int pressed = 0;
    SelectedFilesButton button(*files_, [&] { ++pressed; });
    addPaths({writeFile(QStringLiteral("a.txt"), 1), writeFile(QStringLiteral("b.txt"), 1)});
    // The badge appears only after events have run, so it is waited for.
    ASSERT_TRUE(processEventsUntil([&] { return button.badge() != nullptr; }));
    EXPECT_EQ(button.badge()->sizeHint().height(), 16);
    button.click();
    EXPECT_EQ(pressed, 1);
    ASSERT_TRUE(await(files_->reset()).ok());
    // Checked without another wait, so the badge must be gone by the time the reset has completed.
    EXPECT_EQ(button.badge(), nullptr);
}

// Makes pictures for looking at and compares none of them; the only check is that emptying the
// list succeeds.
TEST_F(SelectedFilesPageTest, Pictures) {
    addPaths({writeFile(QStringLiteral("holiday photo with a rather long name that does not fit.jpg"), 123456),
              writeFile(QStringLiteral("report.pdf"), 2048)});
    addText(QStringLiteral("Meet at the station\nplatform 4, 9:15"));
    applyPictureTheme();
    auto* page = new SelectedFilesPage(*files_, hooks_);
    QWidget window;
    window.resize(760, 560);
    auto* navigator = new ShellNavigator(new QWidget, &window);
    navigator->resize(window.size());
    // The button is passed along with the page and its title, so the picture shows the page inside
    // the shell as the user meets it.
    navigator->push(page, SelectedFilesPage::title(), page->webShareButton());
    window.show();
    saveScreenshot(window, QStringLiteral("outbox"));
    // The same window is pictured again, so the page has to update itself to its empty state while
    // it is open.
    ASSERT_TRUE(await(files_->reset()).ok());
    saveScreenshot(window, QStringLiteral("outbox-empty"));
    // Built while the list is empty and then given one file, so the picture shows a badge that was
    // added later.
    SelectedFilesButton button(*files_, {});
    addPaths({writeFile(QStringLiteral("a.txt"), 1)});
    button.show();
    saveScreenshot(button, QStringLiteral("outbox-button"));
}

}  // namespace
}  // namespace qm::test
