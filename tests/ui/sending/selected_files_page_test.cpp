// The outbox screen over a real pending-send list kept in a real database file.
#include "ui/sending/selected_files_page.h"

#include "core/db/db_test_support.h"
#include "core/db/select_file_dao.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "sending_test_support.h"
#include "support/accessibility_check.h"
#include "ui/sending/selected_files_button.h"
#include "ui/shell/shell_navigator.h"
#include "ui/views/decorations.h"
#include "ui/views/elided_label.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace qm::test {
namespace {

struct Opened {
    FileType type;
    QString path;
};

class SelectedFilesPageTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        files_ = std::make_unique<SelectedSendingFilesNotifier>(database(), appSupportDir());
        hooks_.close = [this] { ++closes_; };
        hooks_.openWebShare = [this](const std::vector<CrossFile>& entries) { shared_.push_back(entries); };
        hooks_.openFile = [this](QWidget*, FileType type, const QString& path) { opened_.push_back({type, path}); };
        hooks_.editText = [this](QWidget*, const QString& text) {
            asked_.push_back(text);
            return answer_;
        };
    }
    void TearDown() override {
        files_.reset();
        DatabaseTest::TearDown();
    }

    QString writeFile(const QString& name, qint64 size) {
        const QString path = homePath() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }
    void addPaths(const QStringList& paths) { ASSERT_TRUE(await(files_->addFilePaths(paths)).ok()); }
    void addText(const QString& text) { ASSERT_TRUE(await(files_->addMessage(text)).ok()); }
    std::vector<QString> names() const {
        std::vector<QString> list;
        for (const CrossFile& entry : files_->state()) list.push_back(entry.name);
        return list;
    }
    std::size_t storedRows() { return valueOf(await(SelectFileDao(database()).getList())).size(); }

    static QString titleOf(const SelectedFilesPage& page, int index) {
        return page.entryCard(index)->findChild<ElidedLabel*>(QStringLiteral("entryTitle"))->text();
    }
    static QString sizeOf(const SelectedFilesPage& page, int index) {
        return page.entryCard(index)->findChild<QLabel*>(QStringLiteral("entrySize"))->text();
    }
    static QToolButton* button(const SelectedFilesPage& page, int index, const char* name) {
        return page.entryCard(index)->findChild<QToolButton*>(QString::fromLatin1(name));
    }
    bool waitForCount(const SelectedFilesPage& page, std::size_t count) {
        return processEventsUntil([&] { return files_->state().size() == count && page.entryCount() == int(count); });
    }

    std::unique_ptr<SelectedSendingFilesNotifier> files_;
    SelectedFilesPageHooks hooks_;
    int closes_ = 0;
    std::vector<std::vector<CrossFile>> shared_;
    std::vector<Opened> opened_;
    std::vector<QString> asked_;
    std::optional<QString> answer_;
};

TEST_F(SelectedFilesPageTest, SummaryAndCardsFollowTheListWhoeverChangesIt) {
    SelectedFilesPage page(*files_, hooks_);
    SelectedFilesButton outbox(*files_, {});
    EXPECT_EQ(page.filesLabel()->text(), QStringLiteral("Files: 0"));
    EXPECT_EQ(page.sizeLabel()->text(), QStringLiteral("Size: 0 B"));
    EXPECT_EQ(page.entryCount(), 0);
    EXPECT_EQ(outbox.badge(), nullptr);
    EXPECT_EQ(outbox.toolTip(), QStringLiteral("Outbox"));
    EXPECT_EQ(SelectedFilesPage::title(), QStringLiteral("Outbox"));
    EXPECT_EQ(page.webShareButton()->text(), QStringLiteral("Web Share"));

    addPaths({writeFile(QStringLiteral("photo.jpg"), 5), writeFile(QStringLiteral("report.pdf"), 2048)});
    addText(QStringLiteral("first line\nsecond line"));
    ASSERT_TRUE(waitForCount(page, 3));

    EXPECT_EQ(page.filesLabel()->text(), QStringLiteral("Files: 3"));
    EXPECT_EQ(page.sizeLabel()->text(), QStringLiteral("Size: 2.0 KB"));  // 5 + 2048 + 22 bytes
    const struct {
        QString title;
        QString size;
        bool editable;
    } expected[] = {
        {QStringLiteral("\"first line second line\""), QStringLiteral("22 B"), true},
        {QStringLiteral("photo.jpg"), QStringLiteral("5 B"), false},
        {QStringLiteral("report.pdf"), QStringLiteral("2.0 KB"), false},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(titleOf(page, i), expected[i].title);
        EXPECT_EQ(sizeOf(page, i), expected[i].size);
        EXPECT_EQ(button(page, i, "entryEdit") != nullptr, expected[i].editable);
        EXPECT_NE(button(page, i, "entryDelete"), nullptr);
    }
    ASSERT_NE(outbox.badge(), nullptr);

    // The web-share entry takes the list as it stands.
    page.webShareButton()->click();
    ASSERT_EQ(shared_.size(), 1u);
    EXPECT_EQ(shared_[0], files_->state());
}

TEST_F(SelectedFilesPageTest, EditingATextPutsTheEditedTextFirstAndCancellingChangesNothing) {
    addText(QStringLiteral("old note"));
    addPaths({writeFile(QStringLiteral("a.txt"), 3)});
    addPaths({writeFile(QStringLiteral("b.png"), 4)});
    SelectedFilesPage page(*files_, hooks_);
    ASSERT_EQ(page.entryCount(), 3);
    ASSERT_EQ(titleOf(page, 2), QStringLiteral("\"old note\""));

    button(page, 2, "entryEdit")->click();  // cancelled
    ASSERT_EQ(asked_, std::vector<QString>{QStringLiteral("old note")});
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(names().size(), 3u);
    EXPECT_EQ(titleOf(page, 2), QStringLiteral("\"old note\""));

    answer_ = QStringLiteral("new note");
    button(page, 2, "entryEdit")->click();
    ASSERT_TRUE(processEventsUntil([&] {
        return page.entryCount() == 3 && titleOf(page, 0) == QStringLiteral("\"new note\"");
    }));
    EXPECT_EQ(titleOf(page, 1), QStringLiteral("b.png"));
    EXPECT_EQ(titleOf(page, 2), QStringLiteral("a.txt"));
    EXPECT_EQ(QString::fromUtf8(*files_->state().front().bytes), QStringLiteral("new note"));
    EXPECT_EQ(storedRows(), 3u);  // the old text's row went with it
    EXPECT_EQ(closes_, 0);
}

TEST_F(SelectedFilesPageTest, RemovingTheLastEntryClosesTheScreenAndEarlierOnesKeepItOpen) {
    addPaths({writeFile(QStringLiteral("a.txt"), 1), writeFile(QStringLiteral("b.txt"), 1)});
    SelectedFilesPage page(*files_, hooks_);
    ASSERT_EQ(page.entryCount(), 2);

    button(page, 0, "entryDelete")->click();
    ASSERT_TRUE(waitForCount(page, 1));
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("b.txt")});
    EXPECT_EQ(closes_, 0);
    EXPECT_EQ(storedRows(), 1u);

    button(page, 0, "entryDelete")->click();
    EXPECT_EQ(closes_, 1);
    ASSERT_TRUE(waitForCount(page, 0));
    EXPECT_EQ(storedRows(), 0u);
    EXPECT_EQ(page.filesLabel()->text(), QStringLiteral("Files: 0"));
}

TEST_F(SelectedFilesPageTest, ClearAllEmptiesTheBoxAndClosesAtOnceEvenWhenEmpty) {
    addPaths({writeFile(QStringLiteral("a.txt"), 1), writeFile(QStringLiteral("b.txt"), 1)});
    addText(QStringLiteral("hello"));
    SelectedFilesPage page(*files_, hooks_);
    page.clearAllButton()->click();
    EXPECT_EQ(closes_, 1);  // without waiting for the database
    ASSERT_TRUE(waitForCount(page, 0));
    EXPECT_EQ(storedRows(), 0u);

    page.clearAllButton()->click();
    EXPECT_EQ(closes_, 2);
}

TEST_F(SelectedFilesPageTest, TappingOpensEntriesThatHaveAPathOnly) {
    const QString photo = writeFile(QStringLiteral("photo.jpg"), 5);
    addPaths({photo});
    // An entry held only in memory, as a picker without files could hand it over.
    const std::vector<int> items{1};
    ASSERT_TRUE(await(files_->addFiles<int>(items, [](const int&) -> Result<CrossFile> {
                              CrossFile memory;
                              memory.name = QStringLiteral("pasted.png");
                              memory.fileType = FileType::image;
                              memory.size = 3;
                              return memory;
                          }, false))
                    .ok());
    SelectedFilesPage page(*files_, hooks_);
    page.resize(500, 400);
    page.show();
    ASSERT_EQ(page.entryCount(), 2);

    clickOn(page.entryCard(0));  // the entry in memory
    EXPECT_TRUE(opened_.empty());
    EXPECT_FALSE(page.entryCard(0)->focusPolicy() & Qt::TabFocus);  // nothing for the keyboard either
    clickOn(page.entryCard(1));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].type, FileType::image);
    EXPECT_EQ(opened_[0].path, photo);
}

TEST_F(SelectedFilesPageTest, TheKeyboardOpensAFileCardAndEveryButtonSaysWhichEntryItActsOn) {
    const QString notes = writeFile(QStringLiteral("notes.txt"), 2048);
    addPaths({notes});
    addText(QStringLiteral("hello"));
    SelectedFilesPage page(*files_, hooks_);
    page.resize(500, 400);
    page.show();
    ASSERT_EQ(page.entryCount(), 2);

    // The text first (added last), then the file.
    EXPECT_EQ(button(page, 0, "entryEdit")->accessibleName(), QStringLiteral("Edit \"hello\""));
    EXPECT_EQ(button(page, 0, "entryDelete")->accessibleName(), QStringLiteral("Delete \"hello\""));
    EXPECT_EQ(button(page, 1, "entryDelete")->accessibleName(), QStringLiteral("Delete notes.txt"));
    EXPECT_EQ(test::badlyNamedControls(&page), QStringList());

    // A card with a file takes the focus and opens on Enter.
    QWidget* fileCard = page.entryCard(1);
    EXPECT_TRUE(fileCard->focusPolicy() & Qt::TabFocus);
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(fileCard);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("notes.txt, 2.0 KB"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter on the card's delete button is not the card's: it reaches the card unhandled.
    page.activateWindow();
    ASSERT_TRUE(processEventsUntil([&page] { return page.isActiveWindow(); }));
    button(page, 1, "entryDelete")->setFocus(Qt::TabFocusReason);
    QApplication::sendEvent(button(page, 1, "entryDelete"), &enter);
    EXPECT_TRUE(opened_.empty());
    fileCard->setFocus(Qt::TabFocusReason);
    QApplication::sendEvent(fileCard, &enter);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].path, notes);
}

TEST_F(SelectedFilesPageTest, TheOutboxButtonCountsAndOpensTheScreen) {
    int pressed = 0;
    SelectedFilesButton button(*files_, [&] { ++pressed; });
    addPaths({writeFile(QStringLiteral("a.txt"), 1), writeFile(QStringLiteral("b.txt"), 1)});
    ASSERT_TRUE(processEventsUntil([&] { return button.badge() != nullptr; }));
    EXPECT_EQ(button.badge()->sizeHint().height(), 16);
    button.click();
    EXPECT_EQ(pressed, 1);
    ASSERT_TRUE(await(files_->reset()).ok());
    EXPECT_EQ(button.badge(), nullptr);
}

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
    navigator->push(page, SelectedFilesPage::title(), page->webShareButton());
    window.show();
    saveScreenshot(window, QStringLiteral("outbox"));
    ASSERT_TRUE(await(files_->reset()).ok());
    saveScreenshot(window, QStringLiteral("outbox-empty"));
    SelectedFilesButton button(*files_, {});
    addPaths({writeFile(QStringLiteral("a.txt"), 1)});
    button.show();
    saveScreenshot(button, QStringLiteral("outbox-button"));
}

}  // namespace
}  // namespace qm::test
