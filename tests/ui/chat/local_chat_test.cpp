/*
 * Tests a conversation with a peer on the local network, from the input bar and the paged message
 * model up to the list, the page and the home window. The fixture keeps the provider, the direct
 * message notifier and the pending files on a test database, and replaces posting, session start
 * and message widgets with recorders. Tests type into a page or put received files straight into
 * the provider, then look at what the model, the list and the recorders show. Much of this is
 * answered through the event loop, so they wait with processEventsUntil() or await() before
 * checking.
 */
#include "core/cloud/chat_state.h"
#include "core/cloud/direct_message_notifier.h"
#include "core/cloud/unify_message_provider.h"
#include "core/db/db_test_support.h"
#include "core/lan/direct_message_sender.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/text_arg.h"
#include "core/i18n/translations.h"
#include "support/contrast.h"
#include "support/locale_fit.h"
#include "support/window_fit.h"
#include "ui/chat/chat_input.h"
#include "ui/chat/chat_list_view.h"
#include "ui/chat/chat_messages_model.h"
#include "ui/chat/local_chat_page.h"
#include "ui/chat/pending_files_strip.h"
#include "ui/window/window_language.h"
#include "ui/connections/connections_home_pages.h"
#include "ui/connections/connections_tab.h"
#include "ui/connections/pc_connections_tab.h"
#include "ui/shell/pc_home_page.h"
#include "ui/shell/pc_ui_state.h"
#include "ui/theme/theme_style.h"
#include "ui/window/window_dimensions_controller.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QToolButton>

namespace qm::test {
namespace {

// The fixture's own device takes its id and alias from this user, so both stand for the same side
// of the conversation.
const ChatUser kMe{QStringLiteral("sp_me"), QStringLiteral("Me")};

// The model becomes part of the page title: alias "Peer" gives "Peer(Linux)".
Device chatDevice(const QString& did, const QString& alias) {
    Device made;
    made.did = did;
    made.alias = alias;
    made.ip = QStringLiteral("127.0.0.1");
    made.deviceModel = QStringLiteral("Linux");
    return made;
}

// Records the posts and answers them when told.
class FakeSender : public DirectMessageSender {
public:
    // The answer is held back, so a message stays in its sending state until the test calls
    // answers[i], which belongs to posted[i].
    void sendDirectMessage(const Device&, const DirectMessageEntry& entry, std::function<void(Status)> done) override {
        posted.push_back(entry);
        answers.push_back(std::move(done));
    }
    std::vector<DirectMessageEntry> posted;
    std::vector<std::function<void(Status)>> answers;
};

// A higher number means a later timestamp, one second per step, and the fixed sender id puts every
// entry into the timeline of "sp_peer". Tests can therefore read age and place from the id alone.
ReceiveHistoryEntry numberedReceivedFile(int i) {
    return ReceiveHistoryEntry{QStringLiteral("r%1").arg(i), QStringLiteral("f%1.bin").arg(i), FileType::other,
                               std::nullopt, std::nullopt, false, 1, QStringLiteral("Peer"), QStringLiteral("sp_peer"),
                               QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i)};
}

// Owns everything a page points to, so pages made in a test must be gone before TearDown() runs.
class LocalChatTest : public DatabaseTest {
protected:
    // The base class comes first because the objects below are built on its database. The notifier
    // takes a reference to the provider, so the provider is made before it.
    void SetUp() override {
        DatabaseTest::SetUp();
        provider_ = std::make_unique<UnifyMessageProvider>(MessageEntityDao(database()), kMe, UnifyMessageProvider::Owners{});
        messages_ = std::make_unique<DirectMessageNotifier>(MessageEntityDao(database()), *provider_);
        pending_ = std::make_unique<SelectedSendingFilesNotifier>(database(), appSupportDir());
        self_.setState(chatDevice(kMe.id, kMe.firstName.value()));
    }
    // Runs SetUp() backwards: the notifier goes before the provider it refers to, and all three go
    // before the base class takes the database down.
    void TearDown() override {
        pending_.reset();
        messages_.reset();
        provider_.reset();
        DatabaseTest::TearDown();
    }

    // Each call fills a new struct with pointers to the same fixture objects, so several pages in
    // one test share messages, pending files and modes.
    LocalChatServices services() {
        LocalChatServices made;
        made.conversations = provider_.get();
        made.directMessages = messages_.get();
        made.sender = &sender_;
        made.self = &self_;
        // Reports success at once and notes files and target, so no transfer is started.
        made.startSession = [this](const std::vector<CrossFile>& files, const Device& target) {
            sessions_.emplace_back(files, target);
            return ready(Status());
        };
        made.messageWidget = [this](const Device&, const ChatUser&, const UnifyMessage& entry, bool, QWidget* parent) {
            // Counts every widget ever made, including those since destroyed; the list's
            // liveWidgets() gives the number at the moment. The long conversation test needs both.
            ++widgetsMade_;
            auto* line = new QLabel(entry.getId(), parent);
            // A fixed height makes the number of rows that fill a view predictable: 700 pixels
            // take about 23.
            line->setFixedHeight(30);
            return line;
        };
        made.input.pending = pending_.get();
        made.input.modes = &modes_;
        return made;
    }

    std::unique_ptr<UnifyMessageProvider> provider_;
    std::unique_ptr<DirectMessageNotifier> messages_;
    std::unique_ptr<SelectedSendingFilesNotifier> pending_;
    Notifier<Device> self_;
    FakeSender sender_;
    ChatStateProvider modes_;
    std::vector<std::pair<std::vector<CrossFile>, Device>> sessions_;
    int widgetsMade_ = 0;
};

TEST_F(LocalChatTest, EnterSendsAndModifiedEnterAddsALineAtTheEnd) {
    const Device peer = chatDevice(QStringLiteral("sp_peer"), QStringLiteral("Peer"));
    std::vector<QString> sent;
    ChatInputServices input;
    // Fixed, so the key rules under test do not vary with the system the tests run on.
    input.platform = Platform::Linux;
    // Answering done(true) reports the text as sent, which is what lets the bar empty its field.
    ChatInput bar(peer, self_.state(), [&](const QString& text, const std::vector<CrossFile>&, TransferMode,
                                          std::function<void(bool)> done) { sent.push_back(text); done(true); },
                  false, false, std::nullopt, input);
    // The carets at 0 and 1 show that the new line goes to the end and not to the caret: "ab" with
    // the caret in front still becomes "ab\n". Text of spaces alone is neither sent nor cleared.
    const struct {
        const char* typed;
        Qt::KeyboardModifiers held;
        int caret;  // -1: at the end
        bool sends;
        const char* left;
    } cases[] = {
        {"  hi  ", Qt::NoModifier, -1, true, ""},
        {"   ", Qt::NoModifier, -1, false, "   "},
        {"ab", Qt::ShiftModifier, 0, false, "ab\n"},
        {"ab", Qt::ControlModifier, 1, false, "ab\n"},
        {"ab", Qt::AltModifier, -1, false, "ab\n"},
        {"ab", Qt::MetaModifier, -1, false, "ab\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        sent.clear();
        bar.field()->setPlainText(QString::fromUtf8(c.typed));
        QTextCursor cursor = bar.field()->textCursor();
        cursor.setPosition(c.caret < 0 ? bar.field()->toPlainText().size() : c.caret);
        bar.field()->setTextCursor(cursor);
        // Sent straight to the field, so neither a visible window nor keyboard focus is needed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, c.held);
        QApplication::sendEvent(bar.field(), &press);
        EXPECT_EQ(sent.size(), c.sends ? 1u : 0u);
        if (c.sends) {
            EXPECT_EQ(sent.front(), QString::fromUtf8(c.typed));  // untrimmed
        }
        EXPECT_EQ(bar.field()->toPlainText(), QString::fromUtf8(c.left));
    }
    // The send button follows the same rule.
    bar.field()->setPlainText(QStringLiteral(" "));
    bar.sendButton()->click();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(bar.field()->toPlainText(), QStringLiteral(" "));
}

TEST_F(LocalChatTest, TransferModesPerConversation) {
    // The two flags decide the choice: without the first only local is left, with both only
    // remote, and with the first alone all three are offered, automatic in front.
    EXPECT_EQ(ChatInput::modesOffered(false, false), std::vector<TransferMode>{TransferMode::local});
    EXPECT_EQ(ChatInput::modesOffered(true, true), std::vector<TransferMode>{TransferMode::remote});
    EXPECT_EQ(ChatInput::modesOffered(true, false),
              (std::vector<TransferMode>{TransferMode::autoMode, TransferMode::local, TransferMode::remote}));

    const Device peer = chatDevice(QStringLiteral("sp_peer"), QStringLiteral("Peer"));
    ChatInputServices input;
    input.modes = &modes_;
    const auto noSend = [](const QString&, const std::vector<CrossFile>&, TransferMode, std::function<void(bool)>) {};
    // With a single mode on offer, that one is checked without a click and the others have no
    // button.
    ChatInput all(peer, self_.state(), noSend, true, true, QStringLiteral("all"), input);
    ASSERT_NE(all.modeButton(TransferMode::remote), nullptr);
    EXPECT_EQ(all.modeButton(TransferMode::autoMode), nullptr);
    EXPECT_TRUE(all.modeButton(TransferMode::remote)->isChecked());

    // Two bars on one shared mode provider, told apart by their keys alone, so a choice made in
    // one must not show in the other.
    ChatInput one(peer, self_.state(), noSend, true, false, QStringLiteral("k1"), input);
    ChatInput two(peer, self_.state(), noSend, true, false, QStringLiteral("k2"), input);
    EXPECT_TRUE(one.modeButton(TransferMode::autoMode)->isChecked());
    one.modeButton(TransferMode::local)->click();
    EXPECT_EQ(one.currentMode(), TransferMode::local);
    EXPECT_TRUE(one.modeButton(TransferMode::local)->isChecked());
    EXPECT_EQ(two.currentMode(), TransferMode::autoMode);
    EXPECT_EQ(all.currentMode(), TransferMode::remote);

    // Without a key nothing is kept.
    ChatInput keyless(peer, self_.state(), noSend, true, false, std::nullopt, input);
    // The choice has no key to be stored under, so the current mode stays automatic even after the
    // click.
    keyless.modeButton(TransferMode::remote)->click();
    EXPECT_EQ(keyless.currentMode(), TransferMode::autoMode);
}

// Follows a text from sending to delivered, a second one to failed, then a send with files only
// and one to a peer without an id.
TEST_F(LocalChatTest, TextsGoAsDirectMessagesWithTheirStatesAndFilesAsASession) {
    const Device peer = chatDevice(QStringLiteral("sp_peer"), QStringLiteral("Peer"));
    LocalChatPage page(peer, services());
    EXPECT_EQ(LocalChatPage::titleOf(peer), QStringLiteral("Peer(Linux)"));

    page.input()->field()->setPlainText(QStringLiteral("  hello  "));
    page.input()->send();
    // The post arrives through the event loop, some time after send() has returned.
    ASSERT_TRUE(processEventsUntil([&] { return sender_.posted.size() == 1; }));
    EXPECT_EQ(sender_.posted[0].data, QStringLiteral("  hello  "));
    EXPECT_TRUE(page.input()->field()->toPlainText().isEmpty());
    const PeerTimeline* timeline = provider_->timeline(QStringLiteral("sp_peer"));
    ASSERT_NE(timeline, nullptr);
    // Index 0 is the newest entry. Once the second message is sent, the same call below reads that
    // one and no longer "hello".
    EXPECT_EQ(timeline->at(0).directMessage()->status, DirectMessageEntry::sending);
    sender_.answers[0](Status());
    ASSERT_TRUE(processEventsUntil([&] { return timeline->at(0).directMessage()->status == DirectMessageEntry::delivered; }));

    page.input()->field()->setPlainText(QStringLiteral("second"));
    page.input()->send();
    ASSERT_TRUE(processEventsUntil([&] { return sender_.posted.size() == 2; }));
    sender_.answers[1](Error{QStringLiteral("refused")});
    ASSERT_TRUE(processEventsUntil([&] { return timeline->at(0).directMessage()->status == DirectMessageEntry::failed; }));
    // The refused message keeps its row, so the user can still see what failed.
    EXPECT_EQ(page.model()->rowCount(), 2);

    // Only spaces and a pending file: the file goes, no text.
    ASSERT_TRUE(await(pending_->addMessage(QStringLiteral("note"))));
    page.input()->field()->setPlainText(QStringLiteral("   "));
    page.input()->send();
    // Checked without waiting: the session is started within send() itself.
    ASSERT_EQ(sessions_.size(), 1u);
    EXPECT_EQ(sessions_[0].first.size(), 1u);
    EXPECT_EQ(sessions_[0].second.did, peer.did);
    // The condition never holds, so events run for the full 100 ms. That gives a wrongly sent text
    // the time to turn up before the count is checked.
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(sender_.posted.size(), 2u);

    // A peer without a device id gets no text.
    Device noId = chatDevice(QString(), QStringLiteral("Web"));
    // chatDevice() would leave an empty id, which is a value; this peer must have none at all.
    noId.did.reset();
    LocalChatPage withoutId(noId, services());
    withoutId.input()->field()->setPlainText(QStringLiteral("hi"));
    withoutId.input()->send();
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(sender_.posted.size(), 2u);
    EXPECT_EQ(withoutId.input()->field()->toPlainText(), QStringLiteral("hi"));  // kept, not lost
}

TEST_F(LocalChatTest, PagesOfTenAndRowsThatFollowTheConversation) {
    for (int i = 0; i < 25; ++i) provider_->putReceiveEntry(numberedReceivedFile(i), true);
    ChatMessagesModel model(*provider_, QStringLiteral("sp_peer"));
    // Rows run from old to new within the newest ten of r0 to r24, so row 0 is r15 and row 9 is
    // r24.
    ASSERT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.entryAt(9).getId(), QStringLiteral("r24"));  // newest at the bottom
    EXPECT_EQ(model.entryAt(0).getId(), QStringLiteral("r15"));
    // The first call brings the count to 20, the second adds the remaining five, and then nothing
    // older is left.
    model.loadMore();
    model.loadMore();
    EXPECT_EQ(model.rowCount(), 25);
    EXPECT_FALSE(model.canLoadMore());

    ChatMessagesModel paged(*provider_, QStringLiteral("sp_peer"));
    // The entry keeps its old timestamp and still goes to the bottom, so the place follows the
    // latest put. It was already on the page, so the count stays at ten and r24 moves up one row.
    provider_->putReceiveEntry(numberedReceivedFile(20), true);  // put again: moves to the bottom
    ASSERT_EQ(paged.rowCount(), 10);
    EXPECT_EQ(paged.entryAt(9).getId(), QStringLiteral("r20"));
    EXPECT_EQ(paged.entryAt(8).getId(), QStringLiteral("r24"));
    provider_->putReceiveEntry(numberedReceivedFile(30), true);  // new: the oldest shown leaves the page
    ASSERT_EQ(paged.rowCount(), 10);
    EXPECT_EQ(paged.entryAt(9).getId(), QStringLiteral("r30"));
    // The page began with r15 before r30 came in, so r15 is the one that left.
    EXPECT_EQ(paged.entryAt(0).getId(), QStringLiteral("r16"));
    for (int row = 0; row < paged.rowCount(); ++row) {
        EXPECT_EQ(paged.data(paged.index(row), ChatMessagesModel::IdRole).toString(), paged.entryAt(row).getId());
    }
}

// Closing a list that has the keyboard moves the focus away while the list goes.
TEST_F(LocalChatTest, AListThatHasTheKeyboardCloses) {
    provider_->putReceiveEntry(numberedReceivedFile(0), true);
    ChatMessagesModel model(*provider_, QStringLiteral("sp_peer"));
    auto list = std::make_unique<ChatListView>(
        model, [](const UnifyMessage& entry, QWidget* parent) -> QWidget* { return new QLabel(entry.getId(), parent); });
    list->show();
    // A widget has focus only inside the active window, so without this the wait below could not
    // succeed.
    QApplication::setActiveWindow(list.get());
    list->setFocus();
    // Waits for a live row widget as well, so the list is destroyed with rows in it and not while
    // still empty.
    ASSERT_TRUE(processEventsUntil([&] { return list->hasFocus() && list->liveWidgets() > 0; }));
    list.reset();
    // Nothing may hold the focus once the list is gone, neither the list nor one of its row
    // widgets.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// Each row is as tall as its own entry's widget after older pages go in above, an entry put
// again moves to the bottom and the oldest shown row leaves; the rows in view stay in place
// while an older page loads above them.
TEST_F(LocalChatTest, RowsKeepTheirEntrysHeightAsRowsComeAndGo) {
    for (int i = 0; i < 40; ++i) provider_->putReceiveEntry(numberedReceivedFile(i), true);
    // Heights run from 30 to 84 and neighbouring entries differ: r12 gives 12 % 7 = 5, so 30 + 45
    // = 75, and r13 gives 84. A height remembered by row number and not by entry would be wrong as
    // soon as rows shift.
    const auto heightOf = [](const QString& id) { return 30 + id.mid(1).toInt() % 7 * 9; };
    ChatMessagesModel model(*provider_, QStringLiteral("sp_peer"));
    ChatListView list(model, [&heightOf](const UnifyMessage& entry, QWidget* parent) -> QWidget* {
        auto* label = new QLabel(entry.getId(), parent);
        label->setFixedHeight(heightOf(entry.getId()));
        return label;
    });
    list.resize(300, 200);
    list.show();
    // Goes through all rows of the model, including those scrolled out of view, since their
    // heights decide where the visible ones lie.
    const auto expectEntryHeights = [&](const char* when) {
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString id = model.entryAt(row).getId();
            EXPECT_EQ(list.visualRect(model.index(row)).height(), heightOf(id)) << when << " " << qPrintable(id);
        }
    };
    ASSERT_TRUE(processEventsUntil([&] { return list.liveWidgets() > 0; }));
    QApplication::processEvents();
    // Some older pages must be left, or the loading steps below would test nothing.
    ASSERT_LT(model.rowCount(), 40);
    expectEntryHeights("first pages");

    QScrollBar* bar = list.verticalScrollBar();
    // Away from both ends, so there are rows above the view and below it.
    bar->setValue(bar->maximum() / 2);
    const QModelIndex inView = list.indexAt(QPoint(1, 1));
    ASSERT_TRUE(inView.isValid());
    // The entry is remembered by its id because its row number grows when older rows are inserted
    // above it.
    const QString idInView = model.entryAt(inView.row()).getId();
    const int topInView = list.visualRect(inView).top();
    model.loadMore();
    QApplication::processEvents();
    // Looks one pixel below the remembered top edge, where the same entry must still be found, at
    // the same height on the screen.
    const QModelIndex moved = list.indexAt(QPoint(1, topInView + 1));
    ASSERT_TRUE(moved.isValid());
    EXPECT_EQ(model.entryAt(moved.row()).getId(), idInView);
    EXPECT_EQ(list.visualRect(moved).top(), topInView);

    while (model.canLoadMore()) model.loadMore();
    QApplication::processEvents();
    ASSERT_EQ(model.rowCount(), 40);
    expectEntryHeights("every page");
    provider_->putReceiveEntry(numberedReceivedFile(12), true);  // put again: moves to the bottom
    provider_->putReceiveEntry(numberedReceivedFile(40), true);  // new
    QApplication::processEvents();
    // r40 came in after the repeated r12 and took the last row, which leaves r12 just above it.
    ASSERT_EQ(model.entryAt(model.rowCount() - 2).getId(), QStringLiteral("r12"));
    expectEntryHeights("after the puts");
    // A removal from the middle moves up every row below it, so each of those must take its height
    // along.
    ASSERT_TRUE(await(provider_->removeMessage(QStringLiteral("r20"), false)));
    QApplication::processEvents();
    expectEntryHeights("after a removal");
}

TEST_F(LocalChatTest, ALongConversationKeepsFewLiveWidgets) {
    // 10,000 received files in the history table, r9999 the newest; the timeline holds the newest.
    const std::string rows =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
        "INSERT INTO message_entity_tb (msg_entity_type, id, file_name, file_type, media_id, path, saved_to_gallery, "
        "file_size, data, status, message_type, base64_encoded, sender_alias, sender_device_id, receiver_alias, "
        "receiver_device_id, timestamp) "
        "SELECT 'fileReceive', 'r' || i, 'f' || i || '.bin', 'other', '', '', 0, 1, '', 0, 0, 0, 'Peer', 'sp_peer', "
        "'', '', 1767225600 + i FROM n";
    // One statement inside the database replaces ten thousand puts. It bypasses the provider,
    // which learns of the rows only through initHistory() below.
    ASSERT_TRUE(valueOf(await(database().run([rows](SqliteConnection& c) {
        c.exec(rows);
        return true;
    }))));
    ASSERT_TRUE(await(provider_->initHistory()));
    // Only the newest entries are kept in memory; older ones stay in the table until a model asks
    // for them.
    ASSERT_EQ(provider_->timeline(QStringLiteral("sp_peer"))->size(), UnifyMessageProvider::kHeldEntries);
    {
        // Past the held entries one read is asked for at a time, and its rows come with its answer.
        ChatMessagesModel reading(*provider_, QStringLiteral("sp_peer"));
        while (reading.rowCount() < 100) reading.loadMore();
        reading.loadMore();
        EXPECT_TRUE(reading.loading());
        EXPECT_FALSE(reading.canLoadMore());
        // Ignored because a read is already under way. Were it queued, the count below would be
        // 120 and not 110.
        reading.loadMore();
        EXPECT_EQ(reading.rowCount(), 100);
        ASSERT_TRUE(processEventsUntil([&] { return !reading.loading(); }));
        EXPECT_EQ(reading.rowCount(), 110);
        // The newest 110 entries run from r9999 down to r9890.
        EXPECT_EQ(reading.entryAt(0).getId(), QStringLiteral("r9890"));
    }
    const Device peer = chatDevice(QStringLiteral("sp_peer"), QStringLiteral("Peer"));
    LocalChatPage page(peer, services());
    page.resize(500, 700);
    page.show();
    ASSERT_TRUE(processEventsUntil([&] { return page.messages()->liveWidgets() > 0; }));
    // Pages are added only until the rows fill the view.
    EXPECT_LE(page.model()->rowCount(), 30);
    // Scrolling to the top loads the next page, keeping what was in view in place.
    for (int i = 0; i < 30; ++i) {
        // Set again in every round, because keeping the view in place moves the bar away from the
        // top after each load.
        page.messages()->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        // While a read is running canLoadMore() is false, so this waits for the page to arrive
        // before the next round.
        processEventsUntil([&] { return page.model()->canLoadMore(); }, 1000);  // a page read back
    }
    // More than the hundred entries that came without a read, so pages have been fetched from the
    // table too.
    EXPECT_GT(page.model()->rowCount(), 100);
    // With n rows the oldest must be r(10000 - n), for example r9880 with 120 rows. A page that
    // was skipped or loaded twice would break this.
    EXPECT_EQ(page.model()->entryAt(0).getId(), QStringLiteral("r%1").arg(10000 - page.model()->rowCount()));
    EXPECT_LT(page.messages()->liveWidgets(), 40);
    // Jumping to the middle may make widgets for the rows around the new position only, not for
    // all those passed on the way.
    const int made = widgetsMade_;
    page.messages()->verticalScrollBar()->setValue(page.messages()->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    EXPECT_LT(widgetsMade_ - made, 60);
    EXPECT_LT(page.messages()->liveWidgets(), 40);
}


TEST_F(LocalChatTest, TheSmallestWindowShowsTheListOrTheWholeConversation) {
    // Shared by the home page and the connections tab: setting the chat device here is what brings
    // up the conversation further down.
    PCUIStateNotifier selection;
    ConnectionsServices connections;
    connections.pcUIState = &selection;
    connections.pages.localChatPage = [this](const Device& peer) { return new LocalChatPage(peer, services()); };
    HomeTabNotifier homeTab;
    DesktopShellServices shell;
    // The factory copies the services struct, but the copy still points to `selection`, which
    // therefore has to outlive the home page.
    shell.pages = std::make_shared<ConnectionsHomePages>([connections] { return connections; });
    PCHomePage home(homeTab, selection, std::move(shell));
    home.setMinimumSize(kMinimumWindowSize);
    home.resize(kMinimumWindowSize);
    home.show();
    const auto settle = [] { processEventsUntil([] { return false; }, 30); };
    settle();
    // A layout needing more room would have pushed the window beyond this size, so equality shows
    // that the content can shrink far enough.
    ASSERT_EQ(home.size(), kMinimumWindowSize);
    EXPECT_LE(home.minimumSizeHint().width(), kMinimumWindowSize.width());
    auto* tab = home.findChild<PCConnectionsTab*>();
    ASSERT_NE(tab, nullptr);
    // The narrow window has room for one of the two, and without a chosen device that is the list.
    EXPECT_FALSE(tab->sideBySide());
    EXPECT_TRUE(tab->tab()->isVisible());
    EXPECT_FALSE(tab->pane()->isVisible());
    expectControlsInside(home);

    // Choosing a peer swaps the list for the conversation; no click is involved, only the shared
    // state.
    selection.setCurrentChatDevice(chatDevice(QStringLiteral("sp_peer"), QStringLiteral("Peer")));
    settle();
    auto* page = qobject_cast<LocalChatPage*>(tab->pane());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(tab->tab()->isVisible());
    auto* input = page->findChild<ChatInput*>();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->field()->isVisible());
    EXPECT_TRUE(input->sendButton()->isVisible());
    EXPECT_GT(input->field()->width(), 0);
    expectControlsInside(home);

    tab->backToList()->click();
    settle();
    EXPECT_TRUE(tab->tab()->isVisible());
    // Hidden but not destroyed: the same page object is used again when the window grows.
    EXPECT_FALSE(page->isVisible());
    expectControlsInside(home);

    // Wide enough for both: the column and the pane side by side, the way back gone.
    home.resize(kMinimumWindowSize.width() + PCConnectionsTab::kSideBySideWidth, kMinimumWindowSize.height());
    settle();
    EXPECT_TRUE(tab->sideBySide());
    EXPECT_TRUE(tab->tab()->isVisible());
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(tab->backToList()->isVisible());
    // One pixel of slack is allowed.
    EXPECT_GE(page->width(), PCConnectionsTab::kPaneMinWidth - 1);
    expectControlsInside(home);
}

// The files waiting for the next send (also those of a send the peer declined) show by name under a
// line saying how many wait, read out in the window's language, mirrored in Arabic, reachable from
// the keyboard and inside the smallest window.
TEST_F(LocalChatTest, ThePendingStripNamesTheFilesWaitingForTheNextSend) {
    // One name far too long for a tile and one short, so both cases of drawing a name are present.
    const QStringList names{QStringLiteral("quarterly-report-of-the-northern-branch-final.pdf"), QStringLiteral("notes.txt")};
    QStringList paths;
    for (const QString& name : names) {
        // The file object goes out of scope at the end of each round, which closes the file and
        // writes its content before the paths are added.
        QFile file(QDir(appSupportDir()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("content");
        paths << file.fileName();
    }
    ASSERT_TRUE(await(pending_->addFilePaths(paths)));
    ASSERT_EQ(pending_->state().size(), 2u);

    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar, AppLocale::ruRu}) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        locales.setLocale(locale);
        // Built anew after the switch, so its texts are made in the language under test.
        LocalChatPage page(chatDevice(QStringLiteral("sp_peer"), QStringLiteral("Peer")), services());
        page.resize(kMinimumWindowSize);
        page.show();
        processEventsUntil([] { return false; }, 30);
        // Found through the input bar, as the strip belongs to it and not to the message list.
        PendingFilesStrip* strip = page.findChild<ChatInput*>()->pendingStrip();
        ASSERT_TRUE(strip->isVisible());
        const QString waiting = t().general.pendingFilesWaiting(TextArg(qint64{2}));
        EXPECT_EQ(strip->waitingLabel()->text(), waiting);
        EXPECT_TRUE(strip->waitingLabel()->isVisible());
        QListView* list = strip->list();
        EXPECT_EQ(list->accessibleName(), t().general.pendingFilesBox());
        EXPECT_EQ(list->accessibleDescription(), waiting);

        // Newest first; each tile named for screen readers and in its tooltip by the whole name,
        // and its name drawn under its picture, the first tile at the leading edge.
        const QModelIndex first = list->model()->index(0, 0);
        const QModelIndex second = list->model()->index(1, 0);
        // Both lists are sorted before they are compared, so this checks which names are spoken
        // and not their order.
        QStringList spoken{first.data(Qt::AccessibleTextRole).toString(), second.data(Qt::AccessibleTextRole).toString()};
        spoken.sort();
        QStringList expected = names;
        expected.sort();
        EXPECT_EQ(spoken, expected);
        EXPECT_TRUE(first.data(Qt::ToolTipRole).toString().contains(first.data(Qt::AccessibleTextRole).toString()));
        const QRect firstTile = list->visualRect(first);
        const QRect secondTile = list->visualRect(second);
        // The first tile lies to the right of the second in Arabic and to the left in the other
        // two languages; one comparison covers both directions.
        EXPECT_EQ(firstTile.center().x() > secondTile.center().x(), locale == AppLocale::ar);
        const QImage shown = list->viewport()->grab().toImage();
        const qreal scale = shown.devicePixelRatio();
        // The picture is in device pixels while tile rectangles are in logical ones, so the band
        // is scaled. It is 16 high, starts 20 above the tile's bottom and leaves 6 free on either
        // side: a tile 100 wide gives a band of 88, or 176 at a scale of 2.
        const auto nameBand = [scale](const QRect& tile) {
            return QRect(QRectF(QPointF(tile.left() + 6, tile.bottom() - 20) * scale, QSizeF(tile.width() - 12, 16) * scale).toRect());
        };
        EXPECT_GE(test::inkContrast(shown, nameBand(firstTile)), 4.5);
        // The two bands must differ, since each tile has to show its own name and not the same
        // drawing twice.
        EXPECT_NE(shown.copy(nameBand(firstTile)), shown.copy(nameBand(secondTile)));

        // The keyboard reaches the tiles and Delete takes the current one out.
        EXPECT_NE(list->focusPolicy(), Qt::NoFocus);
        expectControlsInside(page);
        // Done in the last language only, because it takes a file out of the shared store and the
        // rounds before it count on two.
        if (locale == AppLocale::ruRu) {
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentIndex(first);
            QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(list, &del);
            ASSERT_TRUE(processEventsUntil([&] { return pending_->state().size() == 1; }));
            // One and two take different forms in Russian, so the label must be worded anew and
            // not just get another number.
            EXPECT_EQ(strip->waitingLabel()->text(), t().general.pendingFilesWaiting(TextArg(qint64{1})));
        }
    }
    // The locale settings are shared by the whole process, so tests that run later would otherwise
    // start in Russian.
    locales.setLocale(AppLocale::en);
}

// Pictures for a person to look at: the pending strip with files left from a declined send, in the
// smallest window, light and dark, English and Arabic. Runs only when QM_SCREENSHOT_DIR names a folder.
TEST_F(LocalChatTest, PendingStripScreenshots) {
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    QStringList paths;
    for (const char* name : {"quarterly-report-of-the-northern-branch-final.pdf", "notes.txt", "holiday.mp4"}) {
        QFile file(QDir(appSupportDir()).filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("content");
        paths << file.fileName();
    }
    ASSERT_TRUE(await(pending_->addFilePaths(paths)));
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    // The theme is applied to the whole application, so palette and style sheet are kept here and
    // put back at the end.
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    for (const bool dark : {false, true}) {
        // Applied before the pages of this round are built, so they are made under the theme they
        // are to show.
        applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
        for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
            locales.setLocale(locale);
            LocalChatPage page(chatDevice(QStringLiteral("sp_peer"), QStringLiteral("Peer")), services());
            page.resize(kMinimumWindowSize);
            page.show();
            PendingFilesStrip* strip = page.findChild<ChatInput*>()->pendingStrip();
            // Focus and a current tile are set so that the pictures show how both look; row 1 is
            // the second of the three files.
            strip->list()->setFocus(Qt::TabFocusReason);
            strip->list()->setCurrentIndex(strip->list()->model()->index(1, 0));
            // Leaves 300 ms for layout and painting to settle before the picture is taken.
            processEventsUntil([] { return false; }, 300);
            // Language and brightness are both part of the name, so the four pictures do not
            // overwrite each other.
            EXPECT_TRUE(page.grab().save(folder + QStringLiteral("/point16-pending-strip-%1-%2.png")
                                                      .arg(languageTag(locale), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }
    locales.setLocale(AppLocale::en);
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

// No text of a conversation's page (its bar, input and mode switch) is cut off in any language, at
// the default window and the smallest.
TEST_F(LocalChatTest, EveryLocalesTextsFitTheirRoom) {
    // A function that builds the page is handed over and not a finished page, so the helper can
    // make one when it needs it. The services come from the fixture, so whatever it builds must
    // not outlive the test.
    expectTextsFitInEveryLocale({windowCase("conversation", [this] {
                                    return std::make_unique<LocalChatPage>(chatDevice(QStringLiteral("sp_peer"), QStringLiteral("Peer")),
                                                                           services());
                                })},
                                {kDefaultWindowSize, kMinimumWindowSize});
}

}  // namespace
}  // namespace qm::test
