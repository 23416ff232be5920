// The clipboard history screen over a real history: pages of thirty, the cut preview with its
// full-text dialog, the card and header actions, and what a keyboard and a screen reader find.
#include "core/clipboard/clipboard_history_notifier.h"
#include "core/db/clipboard_dao.h"
#include "core/db/db_test_support.h"
#include "support/accessibility_check.h"
#include "support/language_switch.h"
#include "support/locale_fit.h"
#include "ui/clipboard/clipboard_tab.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// The tests drive a ClipboardTab over a real ClipboardHistoryNotifier and the test database.
// openWith stores records through the dao before the tab exists, then shows the tab and waits for
// the history to load; add goes through the notifier, which is how a change reaches a tab that is
// already open. Cards and previews are looked up by object name on each call, so the checks see
// the widgets of the moment and not those of an earlier list. The last tests build their own tabs
// and hand them to shared checks for text fit and language switching.
class ClipboardTabTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        history_ = std::make_unique<ClipboardHistoryNotifier>(database());
    }
    void TearDown() override {
        // The tab was given a raw pointer to the history, and the history works on the database,
        // so they go in the reverse order of their creation.
        tab_.reset();
        history_.reset();
        DatabaseTest::TearDown();
    }

    // Stores `count` texts "text 0" (oldest) ... and opens the tab, which loads them.
    ClipboardTab& openWith(int count, const std::function<QString(int)>& text = {}) {
        const ClipboardDao dao(database());
        for (int i = 0; i < count; ++i) {
            // All records share one createTime, so time cannot order them. That "text 74" is later
            // found in front means the later insert wins a tie.
            await(dao.addRecord({.content = text ? text(i) : QStringLiteral("text %1").arg(i),
                                 .createTime = QDateTime(QDate(2026, 12, 15), QTime(9, 5)),
                                 .sender = QStringLiteral("Phone"),
                                 .base64Encoded = false}));
        }
        ClipboardTabServices services;
        services.history = history_.get();
        // Records the text instead of touching the system clipboard.
        services.copy = [this](const QString& text) {
            copied_ << text;
            return true;
        };
        tab_ = std::make_unique<ClipboardTab>(services);
        tab_->resize(400, 500);
        tab_->show();
        EXPECT_TRUE(processEventsUntil([&] { return history_->records().size() == static_cast<std::size_t>(count); }));
        // The records being loaded does not mean their cards are laid out yet; this lets queued
        // work run.
        processEventsUntil([] { return false; }, 30);
        return *tab_;
    }

    // Newest first, so with three texts index 0 is "text 2". The pointers should not be kept
    // across a change of the history, which can replace the cards.
    QList<QFrame*> cards() const { return tab_->findChildren<QFrame*>(QStringLiteral("clipboardCard")); }
    QStringList previews() const {
        QStringList shown;
        for (QFrame* card : cards()) shown << card->findChild<QLabel*>(QStringLiteral("preview"))->text();
        return shown;
    }
    // Waits for the store, then gives the open tab a moment to rebuild its list.
    void add(const QString& text) {
        await(history_->add({.content = text, .createTime = QDateTime::currentDateTime(), .sender = QStringLiteral("Laptop")}));
        processEventsUntil([] { return false; }, 30);
    }

    // Declared before tab_, so plain member destruction, which runs backwards, would also end the
    // tab first.
    std::unique_ptr<ClipboardHistoryNotifier> history_;
    std::unique_ptr<ClipboardTab> tab_;
    QStringList copied_;
};

TEST_F(ClipboardTabTest, ShowsThirtyAtATimeAndAnyChangeGoesBackToTheFirstPage) {
    // 75 texts make two full pages and a rest: 30, 60, then 75.
    ClipboardTab& tab = openWith(75);
    EXPECT_EQ(tab.shownCount(), 30u);
    EXPECT_EQ(previews().front(), QStringLiteral("text 74"));  // newest first
    EXPECT_EQ(tab.footer()->text(), QString());
    tab.loadMore();
    EXPECT_EQ(tab.shownCount(), 60u);
    EXPECT_FALSE(tab.noMore());
    // Scrolling to the end loads the rest.
    QScrollBar* bar = tab.list()->verticalScrollBar();
    // The scroll bar's maximum grows only once the added cards are laid out; without this the jump
    // below could stop at the old end.
    processEventsUntil([] { return false; }, 30);
    // The next page is loaded within this call, from the bar's change of value, so the count can
    // be checked with no wait.
    bar->setValue(bar->maximum());
    EXPECT_EQ(tab.shownCount(), 75u);
    EXPECT_TRUE(tab.noMore());
    EXPECT_EQ(tab.footer()->text(), QStringLiteral("No more data"));
    EXPECT_EQ(previews().back(), QStringLiteral("text 0"));

    // A text arriving while the user is further down: the first page again, from the top.
    bar->setValue(bar->maximum());
    add(QStringLiteral("arrived"));
    EXPECT_EQ(tab.shownCount(), 30u);
    EXPECT_FALSE(tab.noMore());
    EXPECT_EQ(previews().front(), QStringLiteral("arrived"));
    EXPECT_EQ(bar->value(), 0);
    // Paging starts over from thirty with one more text in the list: 30, 60, 76.
    tab.loadMore();
    tab.loadMore();
    EXPECT_EQ(tab.shownCount(), 76u);
    EXPECT_TRUE(tab.noMore());
}

TEST_F(ClipboardTabTest, AFullyLoadedListStartsOverWithTheFirstThirtyWhenATextArrives) {
    ClipboardTab& tab = openWith(40);
    tab.loadMore();
    EXPECT_EQ(tab.shownCount(), 40u);
    EXPECT_TRUE(tab.noMore());
    // The list had reached its end, so the end mark has to be taken back along with the extra
    // cards. 41 texts then need one more page.
    add(QStringLiteral("new"));
    EXPECT_EQ(tab.shownCount(), 30u);
    EXPECT_FALSE(tab.noMore());
    tab.loadMore();
    EXPECT_EQ(tab.shownCount(), 41u);
}

TEST_F(ClipboardTabTest, ALongTextIsCutAtFiveHundredCharactersAndShownWholeOnAsk) {
    // Exactly at the limit, so it must stay whole and get no button. It is stored first and
    // therefore shown as the second card.
    const QString exact(500, u'界');
    const QString longer = QString(500, u'a') + QStringLiteral("tail");
    ClipboardTab& tab = openWith(2, [&](int i) { return i == 0 ? exact : longer; });
    ASSERT_EQ(cards().size(), 2);
    EXPECT_EQ(previews(), (QStringList{QString(500, u'a') + QStringLiteral("..."), exact}));
    EXPECT_NE(cards()[0]->findChild<QPushButton*>(QStringLiteral("viewAll")), nullptr);
    EXPECT_EQ(cards()[1]->findChild<QPushButton*>(QStringLiteral("viewAll")), nullptr);
    // One character over the limit: the last x is dropped and three dots are added, so the preview
    // is 503 characters long.
    EXPECT_EQ(ClipboardTab::previewText(QString(501, u'x')), QString(500, u'x') + QStringLiteral("..."));

    QPushButton* viewAll = cards()[0]->findChild<QPushButton*>(QStringLiteral("viewAll"));
    EXPECT_EQ(viewAll->text(), QStringLiteral("View all"));
    viewAll->click();
    auto* dialog = tab.findChild<QDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("All"));
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(QStringLiteral("allContent"))->toPlainText(), longer);
    EXPECT_EQ(badlyNamedControls(dialog), QStringList());
    QPushButton* close = dialog->findChild<QPushButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    close->click();
    // Closing must delete the dialog, not just hide it, as a hidden one would still be found among
    // the tab's children. That takes a pass of the event loop.
    EXPECT_TRUE(processEventsUntil([&] { return tab.findChild<QDialog*>() == nullptr; }));
}

TEST_F(ClipboardTabTest, CardsCopyAndDeleteTheirTextAndTheHeaderClearsEverything) {
    ClipboardTab& tab = openWith(3);
    // The cards show texts 2, 1 and 0, so this is "text 1".
    QFrame* middle = cards()[1];
    EXPECT_NE(middle->findChild<QLabel*>()->text().indexOf(QStringLiteral("Tuesday, December 15, 2026")), -1);
    auto* copy = middle->findChild<QToolButton*>(QStringLiteral("copyRecord"));
    auto* remove = middle->findChild<QToolButton*>(QStringLiteral("deleteRecord"));
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copy to clipboard"));
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete this record"));
    copy->click();
    EXPECT_EQ(copied_, QStringList{QStringLiteral("text 1")});

    // Deletion completes through the event loop. The card and its buttons may be gone afterwards,
    // so they are not used again and the previews are looked up afresh.
    remove->click();
    ASSERT_TRUE(processEventsUntil([&] { return cards().size() == 2; }));
    EXPECT_EQ(previews(), (QStringList{QStringLiteral("text 2"), QStringLiteral("text 0")}));
    const auto stored = valueOf(await(ClipboardDao(database()).getList()));
    EXPECT_EQ(stored.size(), 2u);  // gone from the table too

    EXPECT_EQ(tab.clearButton()->toolTip(), QStringLiteral("Clear all clipboard records"));
    tab.clearButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return cards().isEmpty(); }));
    const QList<QLabel*> labels = tab.findChildren<QLabel*>();
    // Visibility is part of the test, since a label with this text that is merely hidden would
    // prove nothing.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->isVisible() && l->text() == QStringLiteral("No content"); }));
    EXPECT_TRUE(valueOf(await(ClipboardDao(database()).getList())).empty());
}

TEST_F(ClipboardTabTest, EveryControlIsNamedAndReachedByTabInOrder) {
    // 12 characters repeated 50 times give 600, over the limit of 500, so this card has a "View
    // all" button. It is the older text and comes second, after "short".
    ClipboardTab& tab = openWith(2, [](int i) { return i == 0 ? QStringLiteral("a long text ").repeated(50) : QStringLiteral("short"); });
    EXPECT_EQ(badlyNamedControls(&tab), QStringList());
    tab.activateWindow();
    // Without an active window there is no focus widget to follow.
    processEventsUntil([&] { return tab.isActiveWindow(); }, 30000);
    tab.clearButton()->setFocus();
    QStringList order;
    // The name is noted before Tab is sent, so six rounds cover the header button, the list, the
    // three stops of the short card and the first stop of the long one.
    for (int i = 0; i < 6; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        order << focused->objectName();
        QKeyEvent next(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // Delivered at once, so the focus has already moved when the next round asks for it.
        QApplication::sendEvent(focused, &next);
    }
    // Header, the list (scrolled by the arrow keys), then each card: delete, copy, its text, and
    // "View all" for the long one.
    EXPECT_EQ(order, (QStringList{QStringLiteral("clearAll"), QStringLiteral("history"), QStringLiteral("deleteRecord"), QStringLiteral("copyRecord"),
                                            QStringLiteral("preview"), QStringLiteral("deleteRecord")}));
}

TEST_F(ClipboardTabTest, FitsTheSmallestWindowAndMirrorsRightToLeft) {
    // 20 characters times 40 make 800, so both cards hold a cut text of mixed direction as well as
    // the extra button.
    ClipboardTab& tab = openWith(2, [](int) { return QStringLiteral("مرحبا بالعالم hello ").repeated(40); });
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        tab.setLayoutDirection(direction);
        // The new direction is applied by a later layout pass, and positions read before it would
        // be the old ones.
        processEventsUntil([] { return false; }, 50);
        const QRect page = tab.rect();
        const QPoint clear = tab.clearButton()->mapTo(&tab, QPoint(0, 0));
        EXPECT_TRUE(page.contains(QRect(clear, tab.clearButton()->size()))) << direction;
        // The header's action sits at the end of the line: the right, or the left when mirrored.
        EXPECT_EQ(clear.x() > page.width() / 2, direction == Qt::LeftToRight) << direction;
        ASSERT_EQ(cards().size(), 2);
        for (QFrame* card : cards()) {
            // Measured against the visible part of the list, so a card wider than its room shows
            // up as sticking out on one side.
            const QRect shown(card->mapTo(tab.list()->viewport(), QPoint(0, 0)), card->size());
            EXPECT_LE(shown.right(), tab.list()->viewport()->width()) << direction;
            EXPECT_GE(shown.left(), 0) << direction;
        }
    }
}

// No text of the history is cut off in any language: the cards with a short, a cut and a
// right-to-left text, the empty screen, and the dialog with a whole text, in the default and the
// smallest window.
TEST_F(ClipboardTabTest, EveryLocalesTextsFitTheirRoom) {
    ClipboardTabServices services;
    services.history = history_.get();
    services.copy = [](const QString&) { return true; };
    // Builds a new tab for each call, so each check starts from a screen made under the settings
    // in force at that moment.
    const auto showTab = [&services](QSize window, const FitCheck& check) {
        ClipboardTab tab(services);
        tab.resize(window);
        check(tab);
        // With an empty history there are no cards and no such button, so only the tab itself is
        // checked.
        if (auto* viewAll = tab.findChild<QPushButton*>(QStringLiteral("viewAll"))) {
            viewAll->click();
            auto* dialog = tab.findChild<QDialog*>();
            ASSERT_NE(dialog, nullptr);
            check(*dialog);
        }
    };
    // Has to run before the texts are added, while the history is still empty.
    expectTextsFitInEveryLocale({{"empty history", showTab}}, {kDefaultWindowSize, kMinimumWindowSize});
    // A short text, one of 13 × 45 = 585 characters that gets cut, and one written right to left.
    for (const QString& text : {QStringLiteral("https://example.org/a/very/long/address/that/wraps?query=1"),
                                QStringLiteral("A long note. ").repeated(45), QStringLiteral("مرحبا، هذا نص من الحاسوب المحمول")}) {
        await(history_->add({.content = text, .createTime = QDateTime(QDate(2026, 12, 15), QTime(9, 5)), .sender = QStringLiteral("Pixel 8")}));
    }
    expectTextsFitInEveryLocale({{"history with texts", showTab}}, {kDefaultWindowSize, kMinimumWindowSize});
}

// An open history follows a change of language: its header, the cards' dates and buttons.
TEST_F(ClipboardTabTest, FollowsALanguageSwitchAtOnce) {
    await(history_->add({.content = QStringLiteral("note"), .createTime = QDateTime(QDate(2026, 12, 15), QTime(9, 5)), .sender = QStringLiteral("Pixel 8")}));
    ClipboardTabServices services;
    services.history = history_.get();
    expectFollowsLanguageSwitch([&services] { return std::make_unique<ClipboardTab>(services); });
}

// The history as pictures, light and dark: opened in English and switched to Arabic and back
// while shown, its header, cards, dates and buttons look as in a history opened in the new language.
class ClipboardLanguageSwitchScreenshots : public ClipboardTabTest {};

TEST_F(ClipboardLanguageSwitchScreenshots, TheHistoryAndItsDatesFollowTheSwitch) {
    for (int i = 0; i < 3; ++i) {
        // Steps of 40 days put the notes on 15 December, 5 November and 26 September 2026, so the
        // pictures show three different month names to translate.
        await(history_->add({.content = QStringLiteral("note %1").arg(i),
                             .createTime = QDateTime(QDate(2026, 12, 15), QTime(9, 5)).addDays(-i * 40),
                             .sender = QStringLiteral("Pixel 8")}));
    }
    ClipboardTabServices services;
    services.history = history_.get();
    // The tab is made by a function so that the check can build a fresh one to set beside the
    // switched one.
    expectSwitchedScreenLooksFresh(QStringLiteral("clipboard"), [&] {
        auto tab = std::make_unique<ClipboardTab>(services);
        tab->resize(kDefaultWindowSize);
        return tab;
    });
}

}  // namespace
}  // namespace qm::test
