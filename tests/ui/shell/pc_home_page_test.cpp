// The desktop shell: tabs, start-up after the first frame, drops and context-menu entries.
#include "ui/shell/pc_home_page.h"

#include "core/foundation/logger.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "support/accessibility_events.h"
#include "support/event_loop.h"
#include "support/toast_text.h"
#include "ui/shell/nav_button.h"
#include "ui/shell/pc_navigation.h"
#include "ui/shell/pc_ui_state.h"
#include "ui/shell/shell_navigator.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>

namespace qm {
namespace {

// Drives the desktop shell from outside, through clicks, drag and key events sent to its widgets
// and signals on ShellEvents. The results are read from the tab and selection notifiers, a
// recording send list, counters, toasts and log lines. Folders are counted before they are added,
// so their results arrive later and tests pump events until they show. Start-up services run after
// the first frame, so a shell that was not shown has not called them. Shells are locals of the
// test bodies and end before the fixture objects they refer to.
class RecordingSendList : public PendingSendList {
public:
    void addFiles(const QStringList& paths) override { added << QStringLiteral("file:") + paths.join(u','); }
    void addDirectory(const QString& folder) override { added << QStringLiteral("dir:") + folder; }
    void addMessage(const QString& text) override { added << QStringLiteral("text:") + text; }
    QStringList added;
};

// Keeps the messages of the shell's own logger while it lives. It takes the one root listener and
// clears it at the end, because the listener points to this object. Build it before the shell to
// catch what the constructor logs.
class LogCapture {
public:
    LogCapture() {
        Logger::setRootListener([this](const LogRecord& record) {
            // Records may be written on another thread than the one that reads the lines, so both
            // sides take the lock.
            const std::lock_guard lock(mutex_);
            if (record.loggerName == QStringLiteral("PCHomePage")) lines_ << record.message;
        });
    }
    ~LogCapture() { Logger::setRootListener({}); }
    // Hands out a copy made under the lock, so the caller can go through it while further lines
    // arrive.
    QStringList lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

// Creates empty files f0 to f(count-1), making the folder if needed. It returns void because a
// fatal assertion leaves the enclosing function without a value.
void makeFiles(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/f%1").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

class PCHomePageTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    std::unique_ptr<PCHomePage> makeShell(DesktopShellServices services = {}) {
        // The send list and the events are replaced whatever the caller passed, as the tests read
        // or signal through them; the two counters below only fill empty slots.
        services.pendingSendList = sendList_;
        if (!services.refreshFileManager) services.refreshFileManager = [this] { ++refreshes_; };
        if (!services.showFromTray) services.showFromTray = [this] { ++shown_; };
        services.events = &events_;
        auto shell = std::make_unique<PCHomePage>(homeTab_, pcUIState_, std::move(services));
        shell->resize(900, 600);
        return shell;
    }

    // Sends the enter before the drop, as a real drag does. Both events are delivered directly, so
    // the handlers have run when this returns, and they refer to the mime data without owning it:
    // it has to live until then.
    void drop(PCHomePage& shell, QMimeData& mime) {
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&shell, &enter);
        QDropEvent dropped(QPointF(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&shell, &dropped);
    }

    QString path(const QString& name) const { return dir_.path() + u'/' + name; }

    QTemporaryDir dir_;
    HomeTabNotifier homeTab_;
    PCUIStateNotifier pcUIState_;
    ShellEvents events_;
    // Shared with the shell through its services, so the test can read the entries while the shell
    // adds to them.
    std::shared_ptr<RecordingSendList> sendList_ = std::make_shared<RecordingSendList>();
    int refreshes_ = 0;
    int shown_ = 0;
};

TEST_F(PCHomePageTest, TabButtonsSwitchPagesAndTheFileManagerRefreshesEachTime) {
    auto shell = makeShell();
    PcNavigation* nav = shell->navigation();
    const struct Step {
        int button;
        HomeTab tab;
        // The last press on button 1 finds its page already open and still refreshes: the count
        // goes from 2 to 3. Buttons 0 and 2 leave it alone.
        int refreshes;
    } steps[] = {{1, HomeTab::fileManager, 1}, {2, HomeTab::clipboard, 1}, {1, HomeTab::fileManager, 2},
                 {1, HomeTab::fileManager, 3}, {0, HomeTab::connections, 3}};
    for (const Step& step : steps) {
        nav->tabButton(step.button)->click();
        EXPECT_EQ(shell->currentPageIndex(), step.button);
        EXPECT_EQ(homeTab_.state(), step.tab);
        // The tab is kept in two places, the home tab notifier and the desktop state, and both
        // must follow a click.
        EXPECT_EQ(pcUIState_.state().currentTab, step.tab);
        EXPECT_EQ(refreshes_, step.refreshes);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(nav->tabButton(i)->isSelected(), i == step.button);
    }
}

TEST_F(PCHomePageTest, SwitchingTabsKeepsTheRightPaneSelection) {
    auto shell = makeShell();
    Device device;
    device.alias = QStringLiteral("peer");
    // Set through the notifier, not by a click, so the later check sees what the tab switch alone
    // does to it.
    pcUIState_.setCurrentChatDevice(device);
    shell->goToPage(2);
    EXPECT_EQ(pcUIState_.state().currentChatDevice, device);
    EXPECT_EQ(pcUIState_.state().currentTab, HomeTab::clipboard);
}

TEST_F(PCHomePageTest, AfterTheFirstFrameTheSecondStepAndTheLoadingRunSideBySide) {
    QStringList order;
    std::function<void(int)> goToPage;
    // Holds the completion of the devices step, so the loading stands still there until the test
    // releases it.
    StepDone devicesDone;
    DesktopShellServices services;
    services.postInit = [&](std::function<void(int)> tabSwitch) {
        order << QStringLiteral("postInit");
        goToPage = std::move(tabSwitch);
    };
    // Does not complete at all, yet the devices step must start: the loading does not wait for the
    // drives.
    services.loading.fetchPanList = [&](StepDone) { order << QStringLiteral("pan"); };
    services.loading.fetchUserDevices = [&](StepDone done) {
        order << QStringLiteral("devices");
        devicesDone = std::move(done);
    };
    services.loading.initDeviceSettings = [&](StepDone done) {
        order << QStringLiteral("settings");
        done(Error{QStringLiteral("no database")});
    };
    // Would leave a "pending" entry if it ran; the failure in the settings step before it has to
    // prevent that.
    services.loading.initPendingSendList = [&](StepDone done) {
        order << QStringLiteral("pending");
        done({});
    };
    auto shell = makeShell(std::move(services));
    std::optional<Status> loaded;
    QObject::connect(shell.get(), &PCHomePage::loadingFinished, [&](const Status& s) { loaded = s; });
    // Moves away from connections, so that the return to it during start-up can be seen.
    homeTab_.dispatch(SetHomeTabAction{HomeTab::clipboard});
    // Building the shell and switching tabs must not start any of the services; the first frame
    // does.
    EXPECT_TRUE(order.isEmpty());

    shell->show();
    // Three entries are as far as start-up gets: the loading is stopped in the devices step.
    ASSERT_TRUE(test::processEventsUntil([&] { return order.size() >= 3; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("postInit"), QStringLiteral("pan"), QStringLiteral("devices")}));
    EXPECT_EQ(homeTab_.state(), HomeTab::connections);

    devicesDone({});  // the failing step after it ends the loading: the pending list is not read
    EXPECT_EQ(order.last(), QStringLiteral("settings"));
    // Read without pumping events: releasing the devices step runs the settings step and reports
    // the end within the same call.
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->ok());

    goToPage(2);  // the second step may switch tabs
    EXPECT_EQ(shell->currentPageIndex(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(order.count(QStringLiteral("postInit")), 1);  // once per shell, not per frame
}

TEST_F(PCHomePageTest, DroppedFilesAndFoldersGoToThePendingListAndTextIsIgnored) {
    // The limit for a dropped folder is inclusive: 500 files are accepted and 501 are refused.
    makeFiles(path(QStringLiteral("folder")), 500);
    makeFiles(path(QStringLiteral("big")), 501);
    QFile file(path(QStringLiteral("note.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto shell = makeShell();
    shell->show();
    // Starts on another page, so that the jump back to page 0 on a drop is visible.
    shell->goToPage(1);

    QMimeData mime;
    // A file, a folder at the limit, one above it, a path that does not exist and a web address:
    // the first two are added and the others leave no entry.
    mime.setUrls({QUrl::fromLocalFile(path(QStringLiteral("note.txt"))), QUrl::fromLocalFile(path(QStringLiteral("folder"))),
                  QUrl::fromLocalFile(path(QStringLiteral("big"))), QUrl::fromLocalFile(path(QStringLiteral("gone"))),
                  QUrl(QStringLiteral("https://example.invalid/x"))});
    // Text that travels along with the addresses must not become a message entry.
    mime.setText(QStringLiteral("some dragged text"));
    drop(*shell, mime);

    EXPECT_EQ(shell->currentPageIndex(), 0);  // at once, before the files arrive
    EXPECT_TRUE(sendList_->added.isEmpty());
    // Waits for both outcomes, because the additions and the refusal of the large folder need not
    // come in a fixed order. For the same reason the entries are looked up and not compared by
    // position.
    ASSERT_TRUE(test::processEventsUntil([&] { return sendList_->added.size() == 2 && !test::toastText(*shell).isEmpty(); }));
    EXPECT_TRUE(sendList_->added.contains(QStringLiteral("file:") + path(QStringLiteral("note.txt"))));
    EXPECT_TRUE(sendList_->added.contains(QStringLiteral("dir:") + path(QStringLiteral("folder"))));
    EXPECT_EQ(test::toastText(*shell), QStringLiteral("The folder ") + path(QStringLiteral("big")) +
                                     QStringLiteral(" holds 501 files, more than 500: it cannot be added"));
    EXPECT_FALSE(shell->isDragging());
}

TEST_F(PCHomePageTest, ADroppedTextAloneAddsNothingButTheDragShowsThePanel) {
    auto shell = makeShell();
    shell->show();
    auto* panel = shell->findChild<QWidget*>(QStringLiteral("dropPanel"));
    ASSERT_NE(panel, nullptr);
    QMimeData mime;
    mime.setText(QStringLiteral("text"));
    // Offers copy and move together; the shell has to pick copy, so that the source does not take
    // the files as moved.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shell.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(shell->isDragging());
    EXPECT_TRUE(panel->isVisible());
    // Leaving without a drop has to undo both the dragging flag and the panel.
    QDragLeaveEvent leave;
    QApplication::sendEvent(shell.get(), &leave);
    EXPECT_FALSE(shell->isDragging());
    EXPECT_FALSE(panel->isVisible());

    QDragEnterEvent moveOnly(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shell.get(), &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());  // copying is the only operation offered

    // The text-only drop goes through the full enter and drop, and must not reach the list even
    // after events are pumped.
    drop(*shell, mime);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sendList_->added.isEmpty());
    EXPECT_EQ(shell->currentPageIndex(), 0);
}

TEST_F(PCHomePageTest, ContextMenuEntriesAddWithinTheLimitAndRefuseBeyondIt) {
    // Context-menu folders have a lower limit than dropped ones: 100 files pass and 101 are
    // refused.
    makeFiles(path(QStringLiteral("hundred")), 100);
    makeFiles(path(QStringLiteral("more")), 101);
    QFile file(path(QStringLiteral("one.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Built before the shell and so destroyed after it, which keeps the listener in place for the
    // shell's whole life.
    LogCapture logs;
    auto shell = makeShell();
    shell->show();

    events_.shortcutMenuClicked(QStringLiteral("add_to_kvo"), path(QStringLiteral("hundred")));
    events_.shortcutMenuClicked(QStringLiteral("add_to_kvo"), path(QStringLiteral("one.bin")));
    ASSERT_TRUE(test::processEventsUntil([&] { return sendList_->added.size() == 2; }));
    // The folder was requested first but is expected last: its files have to be counted before it
    // is added, and the single file overtakes it.
    EXPECT_EQ(sendList_->added, (QStringList{QStringLiteral("file:") + path(QStringLiteral("one.bin")),
                                             QStringLiteral("dir:") + path(QStringLiteral("hundred"))}));
    // The plain entry adds quietly; bringing the window up belongs to the variant ending in
    // "_and_open".
    EXPECT_EQ(shown_, 0);

    events_.shortcutMenuClicked(QStringLiteral("add_to_kvo_and_open"), path(QStringLiteral("more")));
    EXPECT_EQ(shown_, 1);  // at once, before the count is known
    ASSERT_TRUE(test::processEventsUntil([&] { return !test::toastText(*shell).isEmpty(); }));
    EXPECT_EQ(test::toastText(*shell), QStringLiteral("Too many files: 101; at most 100 are supported"));
    // Still the two entries from before: a refused folder is left out entirely, not added up to
    // the limit.
    EXPECT_EQ(sendList_->added.size(), 2);
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("file too much, count is 101, do not add")));
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("detected--- add_to_kvo_and_open, path = ") + path(QStringLiteral("more"))));
}

TEST_F(PCHomePageTest, AContextMenuPathThatDoesNotExistIsRefusedWithAMessage) {
    auto shell = makeShell();
    shell->show();
    events_.shortcutMenuClicked(QStringLiteral("add_to_kvo_and_open"), path(QStringLiteral("vanished.txt")));
    // Read right after the signal: a missing path is refused at once, without a count to wait for.
    EXPECT_EQ(test::toastText(*shell), QStringLiteral("File missing. Cannot add"));
    EXPECT_TRUE(sendList_->added.isEmpty());
    // The window comes up even though nothing is added, so the user can see the message.
    EXPECT_EQ(shown_, 1);
}

TEST_F(PCHomePageTest, TheUpdaterNoticeLiftsTheCloseGuardAndTheListenersEndWithTheShell) {
    std::vector<bool> preventClose;
    DesktopShellServices services;
    services.setPreventClose = [&](bool on) { preventClose.push_back(on); };
    LogCapture logs;
    auto shell = makeShell(std::move(services));
    emit events_.updaterBeforeQuitForUpdate();
    // Exactly one call, with false. A call while the shell was being built would show up here as
    // an extra element.
    EXPECT_EQ(preventClose, std::vector<bool>{false});
    shell.reset();
    // Sent after the shell is gone. A listener still connected would log a "detected" line and
    // break the exact list below.
    emit events_.shortcutMenuClicked(QStringLiteral("k"), path(QStringLiteral("x")));
    EXPECT_EQ(logs.lines(), (QStringList{QStringLiteral("add listener3333"), QStringLiteral("add listener"),
                                         QStringLiteral("onUpdaterBeforeQuitForUpdate"), QStringLiteral("remove listener")}));
}

TEST_F(PCHomePageTest, TheSettingsButtonOpensTheSettingsPageAboveTheShell) {
    auto shell = makeShell();
    shell->show();
    QToolButton* settings = shell->navigation()->settingsButton();
    EXPECT_EQ(settings->accessibleName(), QStringLiteral("Settings"));
    // The tab buttons need a spoken name as well, not just the settings button.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(shell->navigation()->tabButton(i)->accessibleName().isEmpty());
    settings->click();
    EXPECT_TRUE(shell->navigator()->canPop());
    // The back button is found by its object name and closes the page, which leaves the shell
    // itself as the last level.
    shell->navigator()->findChild<QToolButton*>(QStringLiteral("navigatorBack"))->click();
    EXPECT_FALSE(shell->navigator()->canPop());
}

// Presses `key` where the keyboard focus is, as a keyboard would.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    // Without a focus widget there is nothing to send to; the fatal check leaves this helper
    // before the pointer is used.
    ASSERT_NE(target, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &down);
    // The press may move the focus, as Tab does or as opening a page can. The release then no
    // longer goes to the widget that had it.
    if (QWidget* still = QApplication::focusWidget(); still == target) QApplication::sendEvent(target, &up);
}

TEST_F(PCHomePageTest, TheKeyboardWalksTheColumnInItsOrderChoosesTabsWithEnterAndComesBackFromPages) {
    auto shell = makeShell();
    shell->show();
    shell->activateWindow();
    // Qt reports a focus widget only for the active window, so the keys must wait until the shell
    // has become active.
    ASSERT_TRUE(test::processEventsUntil([&] { return shell->isActiveWindow(); }));
    PcNavigation* column = shell->navigation();

    column->tabButton(0)->setFocus(Qt::TabFocusReason);
    // The order continues from tab 0, which has the focus already. Settings comes after the last
    // tab.
    const QList<QWidget*> expected{column->tabButton(1), column->tabButton(2), column->settingsButton()};
    for (QWidget* next : expected) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // One step back from settings lands on tab 2, which the Return key below then chooses.
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), column->tabButton(2));

    // Enter chooses the tab; a screen reader hears a tab and which one is selected, and is told
    // when the selection moves: the old tab loses it, the new one gains it.
    const int before = shell->currentPageIndex();
    // If tab 2 were open already, nothing would change and there would be no events to check.
    ASSERT_NE(before, 2);
    // Created right before the key press, so changes from earlier focus moves are not counted.
    test::AccessibilityEvents heard;
    press(Qt::Key_Return);
    EXPECT_EQ(shell->currentPageIndex(), 2);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(column->tabButton(i));
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->state().selected, i == 2) << i;
        EXPECT_NE(tab->text(QAccessible::Description), QStringLiteral("selected"));  // a state, not English words
        const auto changes = heard.of(QAccessible::StateChanged, column->tabButton(i));
        // A tab that is neither the old nor the new one must stay silent: with before at 0, that
        // is tab 1.
        if (i != 2 && i != before) {
            EXPECT_TRUE(changes.empty()) << i;
            continue;
        }
        ASSERT_EQ(changes.size(), 1u) << i;
        // The first check says that the selected flag is what changed, the second gives its new
        // value: false for the old tab and true for tab 2.
        EXPECT_TRUE(changes[0].changed.selected) << i;
        EXPECT_EQ(changes[0].state.selected, i == 2) << i;
    }

    // A page opened from the column takes the focus, and gives it back to the opener when it closes.
    column->settingsButton()->setFocus(Qt::TabFocusReason);
    // Qt buttons click when Space is released, so this relies on press() sending the release to
    // the same button.
    press(Qt::Key_Space);
    ASSERT_TRUE(shell->navigator()->canPop());
    QWidget* inPage = QApplication::focusWidget();
    ASSERT_NE(inPage, nullptr);
    // The focus must lie inside the opened page, not stay on the column hidden below it.
    EXPECT_TRUE(shell->navigator()->currentWidget()->isAncestorOf(inPage));
    shell->navigator()->findChild<QToolButton*>(QStringLiteral("navigatorBack"))->click();
    EXPECT_FALSE(shell->navigator()->canPop());
    EXPECT_EQ(QApplication::focusWidget(), column->settingsButton());
}

TEST_F(PCHomePageTest, AChangeOfLanguageRelabelsTheNavigationAndTheDropPanel) {
    LocaleSettings& locales = LocaleSettings::instance();
    TranslationProvider provider(locales);
    auto shell = makeShell();
    EXPECT_EQ(shell->navigation()->tabButton(2)->text(), QStringLiteral("Clipboard"));
    // The shell is already built, so its labels have to be replaced in place.
    locales.setLocale(AppLocale::zhCn);
    EXPECT_EQ(shell->navigation()->tabButton(2)->text(), QStringLiteral("剪贴板"));
    EXPECT_EQ(shell->navigation()->settingsButton()->accessibleName(), QStringLiteral("设置"));
    QStringList panelTexts;
    // Gathered into a list first, so the checks do not depend on the order of the labels in the
    // panel.
    for (const QLabel* label : shell->findChild<QWidget*>(QStringLiteral("dropPanel"))->findChildren<QLabel*>()) {
        panelTexts << label->text();
    }
    EXPECT_TRUE(panelTexts.contains(QStringLiteral("选择要分享的文件。")));
    EXPECT_TRUE(panelTexts.contains(QStringLiteral("拖拽文件到此处开始传输")));
    // Restores the process-wide language for later tests, and the line after it checks that the
    // way back relabels too.
    locales.setLocale(AppLocale::en);
    EXPECT_EQ(shell->navigation()->tabButton(0)->text(), QStringLiteral("Connections"));
}

// An open page keeps its bar in step with the language: its title and its back button.
TEST_F(PCHomePageTest, AnOpenPagesBarFollowsAChangeOfLanguage) {
    LocaleSettings& locales = LocaleSettings::instance();
    TranslationProvider provider(locales);
    auto shell = makeShell();
    shell->navigation()->settingsButton()->click();
    ASSERT_TRUE(shell->navigator()->canPop());
    // Searched from the current page, so the button belongs to the settings page that was just
    // opened.
    auto* back = shell->navigator()->currentWidget()->findChild<QToolButton*>(QStringLiteral("navigatorBack"));
    ASSERT_NE(back, nullptr);
    // The title has no name to look for here; it is found as the label that shares the bar with
    // the back button.
    auto* heading = back->parentWidget()->findChild<QLabel*>();
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("Settings"));
    locales.setLocale(AppLocale::ar);
    // The expected texts are read straight from the Arabic strings, so the test follows the
    // translation and checks the update, not the wording.
    const Strings arabic(AppLocale::ar);
    EXPECT_EQ(heading->text(), arabic.general.settingsTooltip());
    EXPECT_EQ(back->accessibleName(), arabic.general.back());
    locales.setLocale(AppLocale::en);
    EXPECT_EQ(heading->text(), QStringLiteral("Settings"));
}

}  // namespace
}  // namespace qm
