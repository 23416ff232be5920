// The connections tab over a real container: the LAN list, the refresh that probes every known
// device against loopback servers, the start step, the header menu's actions and the dialogs.
#include "ui/connections/connections_tab.h"

#include "connections_fixture.h"
#include "core/clipboard/device_setting_notifier.h"
#include "core/db/db_test_support.h"
#include "core/i18n/translations.h"
#include "core/lan/conversation_key.h"
#include "core/settings/settings_notifier.h"
#include "support/test_http_server.h"
#include "support/window_fit.h"
#include "ui/connections/connections_home_pages.h"
#include "ui/connections/pc_connections_tab.h"
#include "ui/connections/pull_to_refresh_list.h"
#include "ui/sending/selected_files_button.h"
#include "ui/shell/home_page.h"
#include "ui/views/decorations.h"
#include "ui/views/device_list_item.h"
#include "ui/views/floating_action_button.h"
#include "ui/views/qr_code_view.h"
#include "ui/window/window_dimensions_controller.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QStackedWidget>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace qm {
namespace {

using test::ConnectionsFixture;

// A loopback peer that answers the reachability probe.
std::unique_ptr<test::TestHttpServer> answeringPeer() {
    // Every request gets the same answer, whatever its path, so a test that cares which path was
    // probed has to look at requests() itself.
    return std::make_unique<test::TestHttpServer>(test::TestHttpServer::Options{}, [](const test::TestHttpServer::Request&) {
        return test::TestHttpServer::Response{200, "application/json", R"({"is-connect":true})"};
    });
}

// A loopback port nobody listens on.
int closedPort() {
    // Listening without naming a port makes the system pick a free one. The number has to be read
    // while the server is open; leaving the function closes it, and a later connection to that
    // port is refused.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    return probe.serverPort();
}

// Turns a device list into one comparable value: the alias with "+" for state 1 and "-" for any
// other state, in list order. A reachable Here before an unreachable Gone reads "Here+", "Gone-",
// so a single comparison covers both the order and who is online.
QStringList aliases(const std::vector<Device>& devices) {
    QStringList shown;
    for (const Device& d : devices) shown << d.alias + (d.state == 1 ? QStringLiteral("+") : QStringLiteral("-"));
    return shown;
}

// Searches from the window down because the toast need not be a child of the widget passed in. An
// empty string means that no toast was found.
QString toastText(const QWidget& widget) {
    const auto* toast = widget.window()->findChild<QLabel*>(QStringLiteral("toast"));
    return toast ? toast->text() : QString();
}

class ConnectionsTabTest : public ConnectionsFixture {
protected:
    // The condition never holds, so this runs the event loop for its full 30 ms. It serves to let
    // queued work finish and to give something unwanted the time to show up; to wait for a
    // particular result, pass processEventsUntil a real condition.
    void settle() { test::processEventsUntil([] { return false; }, 30); }
    // A shown tab of the nearby devices with their newest messages from `timelines`.
    std::unique_ptr<ConnectionsTab> shownTab(test::FakeTimelines& timelines) {
        // The services keep the address of timelines, so the caller declares it before the tab.
        // The tab comes back shown but with no events processed yet, so its list may still be
        // waiting for a rebuild.
        ConnectionsServices s = services();
        s.timelines = &timelines;
        auto tab = std::make_unique<ConnectionsTab>(s);
        tab->resize(320, 600);
        tab->show();
        return tab;
    }
};

// Starts from an empty list, adds two devices of which only the one registered second has a
// message, and expects that one on top. The second half taps it and follows the selection from the
// tile into pcUIState and back to the tile's looks.
TEST_F(ConnectionsTabTest, ListsNearbyDevicesOnlineFirstWithTheirNewestMessage) {
    test::FakeTimelines timelines;
    const auto shown = shownTab(timelines);
    ConnectionsTab& tab = *shown;
    settle();
    EXPECT_TRUE(tab.lanDevices().empty());
    EXPECT_TRUE(tab.findChildren<QLabel*>(QStringLiteral("sectionTitle")).isEmpty());  // no empty section titles

    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1"))).ok());
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Phone"), QStringLiteral("d2"))).ok());
    timelines.set(QStringLiteral("d2"), QDateTime::currentDateTime(), QStringLiteral("hello"));
    const QStringList phoneFirst{QStringLiteral("Phone+"), QStringLiteral("Laptop+")};
    // The result is ignored on purpose: if the wait runs out, the EXPECT_EQ that follows prints
    // both lists, which says more than a failed wait.
    test::processEventsUntil([&] { return aliases(tab.lanDevices()) == phoneFirst; });  // the rebuild is queued
    EXPECT_EQ(aliases(tab.lanDevices()), phoneFirst);
    // An ASSERT because front() is called on the items further down.
    ASSERT_EQ(tab.lanItems().size(), 2);
    const auto titles = tab.findChildren<QLabel*>(QStringLiteral("sectionTitle"));
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles.front()->text(), QStringLiteral("External Devices"));
    // The alias is read from the container instead of being written out, as this test does not
    // choose it.
    EXPECT_EQ(windowTitle, QStringLiteral("Quillmoss - ") + container_->deviceFullInfo().value()->state().alias);

    // A tap selects the device for the pane and highlights its tile.
    tab.lanItems().front()->setFocus();
    // Press and release share one point inside the tile, which makes them a click. The release
    // names the left button as its cause but lists no button as still held, as a real release
    // does.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tab.lanItems().front(), &press);
    QApplication::sendEvent(tab.lanItems().front(), &release);
    ASSERT_TRUE(pcUIState.state().currentChatDevice.has_value());
    EXPECT_EQ(pcUIState.state().currentChatDevice->alias, QStringLiteral("Phone"));
    EXPECT_FALSE(pcUIState.state().isFileHelperSelected);
    // The items are asked for anew at every poll, because a redraw replaces the tiles and a
    // pointer taken earlier could be dangling.
    EXPECT_TRUE(test::processEventsUntil([&] { return tab.lanItems().front()->hasShadow(); }));
    // Compared with the light constant, so this relies on the application being in the light
    // theme.
    EXPECT_EQ(tab.lanItems().front()->backgroundColor(), QColor::fromRgba(ConnectionsTab::kLightHighlight));
}

// A redraw deletes tiles, and a dialog that is a child of a tile would be deleted along with it.
// The test tells the two kinds of open dialog apart by parent: one belongs to the tab and must not
// hold up the list, the other belongs to a tile and must.
TEST_F(ConnectionsTabTest, TheListChangesUnderAnOpenDialogUnlessATileOwnsIt) {
    test::FakeTimelines timelines;
    const auto shown = shownTab(timelines);
    ConnectionsTab& tab = *shown;
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1"))).ok());
    ASSERT_TRUE(test::processEventsUntil([&] { return tab.lanItems().size() == 1; }));

    // A notice over the window holds no tile: a device heard meanwhile shows at once.
    QDialog notice(&tab);
    // open() returns at once, unlike exec(), so the test can go on registering devices while the
    // dialog is up.
    notice.open();
    ASSERT_TRUE(test::processEventsUntil([&] { return QApplication::activeModalWidget() == &notice; }));
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Phone"), QStringLiteral("d2"))).ok());
    EXPECT_TRUE(test::processEventsUntil([&] { return tab.lanItems().size() == 2; }));
    notice.close();

    // A tile's own dialog keeps its tile until it closes.
    QPointer<DeviceListItem> owner = tab.lanItems().front();
    // On the heap because the dialog deletes itself when closed. Its parent is the tile, and that
    // is what ties the tile's life to it.
    auto* asked = new QDialog(owner);
    asked->setAttribute(Qt::WA_DeleteOnClose);
    asked->open();
    ASSERT_TRUE(test::processEventsUntil([&] { return QApplication::activeModalWidget() == asked; }));
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Tablet"), QStringLiteral("d3"))).ok());
    settle();
    // Together with settle() this gives an unwanted redraw about 330 ms to happen, longer than the
    // 250 ms between drawings that the drawing count test below allows for.
    test::processEventsUntil([] { return false; }, 300);
    // The QPointer would have become null if the tile had been deleted under its dialog.
    EXPECT_TRUE(owner);
    EXPECT_EQ(tab.lanItems().size(), 2);
    asked->close();
    // No further device is heard after the close, so the third tile can only come from the change
    // that was held back.
    EXPECT_TRUE(test::processEventsUntil([&] { return tab.lanItems().size() == 3; }));
}

// A device's row says its clipboard syncs only while it does: agreed with the device and this
// device's own switch on. Turning the switch off, or refusing the device, takes the words away
// at once; the menu still offers to end the agreement while it stands.
TEST_F(ConnectionsTabTest, ADevicesRowSaysItsClipboardSyncsOnlyWhileItDoes) {
    SettingsNotifier* settings = container_->settings().value();
    ASSERT_TRUE(settings->setAutoSyncClipboard(true).ok());
    // The call finishes later, so await runs until its result is there. Both the switch and the
    // agreement are in place before the tab exists, and its first drawing already has to say so.
    ASSERT_TRUE(test::await(container_->deviceSettings().enableDeviceSyncClipboard(QStringLiteral("d1"), true)).ok());
    test::FakeTimelines timelines;
    const auto shown = shownTab(timelines);
    ConnectionsTab& tab = *shown;
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1"))).ok());
    // Waits for the tile to be visible as well as present, since saysSyncing below looks at what
    // is visible in the window.
    ASSERT_TRUE(test::processEventsUntil([&] { return tab.lanItems().size() == 1 && tab.lanItems().front()->isVisible(); }));
    const QString syncing = t().general.clipboardAutoSyncing();
    // Looks for a label that shows the words on screen and compares that with the tile's
    // accessible description; the two have to agree on every call. The front tile is fetched anew
    // each time because a change may have replaced it.
    const auto saysSyncing = [&tab, &syncing] {
        DeviceListItem* item = tab.lanItems().front();
        const QList<QLabel*> labels = item->findChildren<QLabel*>();
        const bool shows = std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
            return label->text() == syncing && label->isVisibleTo(label->window());
        });
        EXPECT_EQ(shows, item->accessibleDescription() == syncing) << "the screen and the screen reader disagree";
        return shows;
    };
    // Reads the first entry of the tile's menu, so the sync entry has to stay at the top for these
    // checks to mean anything.
    const auto syncEntry = [&tab] { return tab.lanItems().front()->buildMenu()->actions().front()->text(); };
    EXPECT_TRUE(saysSyncing());

    // Only the switch changes here; the agreement with d1 stands. So the words go while the menu
    // still offers to end the agreement.
    ASSERT_TRUE(settings->setAutoSyncClipboard(false).ok());
    settle();
    EXPECT_FALSE(saysSyncing()) << "nothing syncs while this device's switch is off";
    EXPECT_EQ(syncEntry(), t().general.terminateClipboardSync());

    ASSERT_TRUE(settings->setAutoSyncClipboard(true).ok());
    settle();
    EXPECT_TRUE(saysSyncing());

    // The user answers "Not allowed" when the device asks again: the refusal is recorded.
    ASSERT_TRUE(test::await(container_->deviceSettings().enableDeviceSyncClipboard(QStringLiteral("d1"), false)).ok());
    settle();
    // Now it is the other way round: the switch is on but the agreement is gone, so the words go
    // and the menu offers to ask for a new one.
    EXPECT_FALSE(saysSyncing());
    EXPECT_EQ(syncEntry(), t().general.requestClipboardSync());
}

// A received session changes a device's newest message with every file; the tab redraws its
// tiles only now and then meanwhile, but the last change of a run always reaches the screen.
TEST_F(ConnectionsTabTest, TheLastOfARunOfNewMessagesIsShown) {
    test::FakeTimelines timelines;
    const auto shown = shownTab(timelines);
    ConnectionsTab& tab = *shown;
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1"))).ok());
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Phone"), QStringLiteral("d2"))).ok());
    settle();
    // Each message is one second newer than the last, counted from a fixed start, so the expected
    // order does not depend on how fast the loop runs.
    const QDateTime start = QDateTime::currentDateTime();
    for (int i = 1; i <= 40; ++i) {
        // Even numbers go to the laptop and odd ones to the phone. The run ends with 39 for d2 and
        // 40 for d1, so the laptop has to finish on top; a tab stuck on the state before last
        // would show the phone first.
        timelines.set(i % 2 == 0 ? QStringLiteral("d1") : QStringLiteral("d2"), start.addSecs(i), QStringLiteral("file %1").arg(i));
        // Handles what is pending without waiting, so the tab sees the changes arrive one after
        // another instead of all at once after the loop.
        QCoreApplication::processEvents();
    }
    const QStringList laptopFirst{QStringLiteral("Laptop+"), QStringLiteral("Phone+")};
    EXPECT_TRUE(test::processEventsUntil([&] { return aliases(tab.lanDevices()) == laptopFirst; }, 30000));
    // One more change after the run has been drawn. Number 41 goes to the phone and turns the
    // order round, which shows that the tab still reacts once a run is over.
    timelines.set(QStringLiteral("d2"), start.addSecs(41), QStringLiteral("file 41"));
    const QStringList phoneFirst{QStringLiteral("Phone+"), QStringLiteral("Laptop+")};
    EXPECT_TRUE(test::processEventsUntil([&] { return aliases(tab.lanDevices()) == phoneFirst; }, 30000));
}

// Every device heard changes the nearby list, hundreds of times a second when a host makes up
// identities: the tiles are drawn anew a few times a second meanwhile, and the last change
// reaches the screen. (Two devices whose records keep changing: drawing them costs little, so the
// count of drawings tells the coalescing, not the machine's speed.)
TEST_F(ConnectionsTabTest, ARunOfHeardDevicesIsDrawnAFewTimesASecond) {
    test::FakeTimelines timelines;
    const auto shown = shownTab(timelines);
    ConnectionsTab& tab = *shown;
    // The did alternates between m0 and m1 while the alias, and with it the fingerprint, is new
    // each time. Call 200 gives "Made-up 200" under m0. The list therefore stays at two devices
    // however many calls are made.
    const auto heard = [&](int i) {
        return nearby()->registerDevice(peer(QStringLiteral("Made-up %1").arg(i), QStringLiteral("m%1").arg(i % 2)));
    };
    ASSERT_TRUE(heard(0).ok());
    ASSERT_TRUE(test::processEventsUntil([&] { return tab.lanItems().size() == 1; }));
    // Each drawing makes every tile anew, so a tile kept from the last one tells whether it was drawn.
    QPointer<DeviceListItem> drawnTile = tab.lanItems().front();
    int drawings = 0;
    QElapsedTimer running;
    running.start();
    constexpr int kHeard = 200;
    for (int i = 1; i <= kHeard; ++i) {
        ASSERT_TRUE(heard(i).ok());
        // Runs the loop for 4 ms after each device, so the 200 of them take at least about 800 ms,
        // enough for several drawings.
        test::processEventsUntil([] { return false; }, 4);
        // A null pointer means that the tile was deleted and so the list was drawn again. The
        // check comes once per step, so several drawings within one step would count as one.
        if (!drawnTile) {
            ++drawings;
            // value(0) gives null instead of failing if the list is empty at this moment.
            drawnTile = tab.lanItems().value(0);
        }
    }
    const qint64 elapsedMs = running.elapsed();
    // Allows one drawing per 250 ms and two to spare: a run of 800 ms may have 800 / 250 + 2 = 5
    // of them. The limit grows with the measured time, so a slow machine does not fail the test.
    EXPECT_LE(drawings, elapsedMs / 250 + 2) << "over " << elapsedMs << " ms";
    const auto lastShown = [&] {
        return std::any_of(tab.lanDevices().begin(), tab.lanDevices().end(),
                           [&](const Device& d) { return d.alias == QStringLiteral("Made-up %1").arg(kHeard); });
    };
    // Nothing is heard after device 200, so it must reach the list without another change to push
    // it there.
    EXPECT_TRUE(test::processEventsUntil(lastShown, 5000));
    EXPECT_EQ(tab.lanItems().size(), 2);
}

// One device points at a port that refuses and one at a server that answers. Both count as online
// from being registered, so only the probes of the refresh can tell them apart, and the list has
// to reorder when they do.
TEST_F(ConnectionsTabTest, RefreshProbesEveryKnownDeviceAndShowsWhoIsOnline) {
    const auto reachable = answeringPeer();
    ASSERT_TRUE(reachable->listening());
    const int gone = closedPort();
    // Registered first so that the unreachable device is on top before the refresh; the change of
    // order afterwards is then a visible effect of the probes.
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Gone"), QStringLiteral("g"), gone)).ok());
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Here"), QStringLiteral("h"), reachable->port())).ok());

    test::FakeUser user;
    ConnectionsServices s = services();
    s.user = &user;
    int configFetches = 0;
    s.fetchUserConfig = [&configFetches] { ++configFetches; };
    ConnectionsTab tab(s);
    bool started = false;
    // Connected before show(), because the start step begins only once the tab is on screen and
    // its signal must not be missed.
    QObject::connect(&tab, &ConnectionsTab::startStepFinished, &tab, [&started] { started = true; });
    tab.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return started; }));
    EXPECT_EQ(aliases(tab.lanDevices()), (QStringList{QStringLiteral("Gone+"), QStringLiteral("Here+")}));
    // The start step has scanned already, so the refresh is measured against the count at this
    // point.
    const int scansBefore = scans;

    QStringList statusTexts;
    QObject::connect(tab.list(), &PullToRefreshList::refreshRequested, &tab, [] {});
    // A refused probe answers within a millisecond, so each text is taken as it is set, not sampled.
    QObject::connect(&tab, &ConnectionsTab::statusTextChanged, &tab, [&](const QString& text) {
        // Takes only texts set while the refresh is running, each once, which leaves out the text
        // of the start step.
        if (tab.list()->phase() == PullToRefreshList::Phase::running && !statusTexts.contains(text)) statusTexts << text;
    });
    // Empty means not finished yet, which a plain Status could not tell from a result.
    std::optional<Status> outcome;
    QObject::connect(&tab, &ConnectionsTab::refreshFinished, &tab, [&outcome](const Status& s) { outcome = s; });
    // Goes through the header's button, so the wiring from the button to the refresh is covered as
    // well.
    tab.header()->refreshButton()->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }, 30000));
    const QStringList onlineFirst{QStringLiteral("Here+"), QStringLiteral("Gone-")};
    test::processEventsUntil([&] { return aliases(tab.lanDevices()) == onlineFirst; });  // the rebuild is queued

    EXPECT_TRUE(outcome->ok());
    EXPECT_EQ(scans, scansBefore + 1);
    EXPECT_EQ(configFetches, 1);
    EXPECT_GE(user.refreshes, 2);  // the start step and the refresh
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("Connecting：Gone"))) << statusTexts.join(u'|').toStdString();
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("Connecting：Here"))) << statusTexts.join(u'|').toStdString();
    // The devices are probed in list order, Gone before Here, so the text of the last probe is the
    // one that stays.
    EXPECT_EQ(tab.statusText(), QStringLiteral("Connecting：Here"));  // kept after the refresh
    EXPECT_EQ(aliases(tab.lanDevices()), onlineFirst);
    EXPECT_EQ(tab.list()->phase(), PullToRefreshList::Phase::finished);
    EXPECT_EQ(tab.list()->indicatorText(), QStringLiteral("Search complete"));
    EXPECT_TRUE(tab.list()->lastRefreshText().startsWith(QStringLiteral("Recent: ")));
    EXPECT_GE(reachable->requests().size(), 1u);
    // The server answers any path alike, so this is the line that shows the right one was asked
    // for.
    EXPECT_EQ(reachable->requests().back().target, QByteArray("/api/parcelnet/v2/is-connect"));
}

// Takes the list through its phases by hand: a pull of 30 is below the arming distance and falls
// back to idle when released, while one of kArmDistance arms it and the release starts the
// refresh.
TEST_F(ConnectionsTabTest, PullingPastTheTopStartsARefreshAndAShortPullDoesNot) {
    ConnectionsTab tab(services());
    tab.show();
    settle();
    PullToRefreshList& list = *tab.list();
    std::optional<Status> outcome;
    QObject::connect(&tab, &ConnectionsTab::refreshFinished, &tab, [&outcome](const Status& s) { outcome = s; });

    list.pullBy(30);
    EXPECT_EQ(list.phase(), PullToRefreshList::Phase::pulling);
    EXPECT_EQ(list.indicatorText(), QStringLiteral("Pull down to search devices"));
    list.releasePull();
    EXPECT_EQ(list.phase(), PullToRefreshList::Phase::idle);
    // Nothing has finished, so the short pull started no refresh that ended within the call.
    EXPECT_FALSE(outcome.has_value());

    // Exactly the arming distance is enough, so the limit itself belongs to the armed side.
    list.pullBy(PullToRefreshList::kArmDistance);
    EXPECT_EQ(list.phase(), PullToRefreshList::Phase::armed);
    EXPECT_EQ(list.indicatorText(), QStringLiteral("Release to start"));
    list.releasePull();
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }));
    // No device was registered, so a refresh with nothing to probe also has to end well.
    EXPECT_TRUE(outcome->ok());
}

// The refresh works in steps, and an error from fetching the cloud devices must stop it there. The
// recorded scan count tells whether the later step was reached.
TEST_F(ConnectionsTabTest, AFailingStepEndsTheRefreshBeforeTheProbes) {
    test::FakeUser user;
    test::FakeCloudDevices cloud;
    cloud.fetchOutcome = Status(Error{QStringLiteral("backend unreachable")});
    ConnectionsServices s = services();
    s.user = &user;
    s.cloudDevices = &cloud;
    ConnectionsTab tab(s);
    bool started = false;
    QObject::connect(&tab, &ConnectionsTab::startStepFinished, &tab, [&started] { started = true; });
    tab.show();
    // Lets the start step finish first, since it scans too and would otherwise blur the count
    // taken next.
    ASSERT_TRUE(test::processEventsUntil([&] { return started; }));
    const int scansBefore = scans;
    std::optional<Status> outcome;
    QObject::connect(&tab, &ConnectionsTab::refreshFinished, &tab, [&outcome](const Status& st) { outcome = st; });
    tab.refresh();
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->ok());
    // The start step was over before the refresh began, so a total of one also shows that it does
    // not fetch the cloud devices.
    EXPECT_EQ(cloud.fetches, 1);
    EXPECT_EQ(scans, scansBefore);  // the probe step did not run
    // The list leaves its running phase after a failure too; otherwise the indicator would go on
    // turning.
    EXPECT_EQ(tab.list()->phase(), PullToRefreshList::Phase::finished);
}

// Tells three ways of coming back on screen apart: the first show and a return from another page
// both run the start step, while hiding and showing the whole window does not. The hooks count, so
// a step that ran twice would be noticed.
TEST_F(ConnectionsTabTest, StartStepRunsAfterTheFirstFrameAndAgainWhenTheTabIsMadeAgain) {
    test::FakeUser user;
    ConnectionsServices s = services();
    s.user = &user;
    // The stack takes ownership of the two pages added below. It is declared after the user and
    // the services, so the tab is destroyed before what it points at.
    QStackedWidget pages;
    auto* tab = new ConnectionsTab(s);
    auto* other = new QWidget;
    pages.addWidget(tab);
    pages.addWidget(other);
    int starts = 0;
    QObject::connect(tab, &ConnectionsTab::startStepFinished, tab, [&starts] { ++starts; });
    EXPECT_EQ(scans, 0);  // nothing before the first frame

    pages.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return starts == 1; }));
    EXPECT_EQ(user.refreshes, 1);
    EXPECT_EQ(clipboardListeners, 1);
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(tab->statusText(), QStringLiteral("Searching nearby devices..."));

    pages.setCurrentWidget(other);
    settle();
    EXPECT_EQ(starts, 1);
    // It is the same object as before; becoming the current page again is what counts as being
    // made again.
    pages.setCurrentWidget(tab);
    ASSERT_TRUE(test::processEventsUntil([&] { return starts == 2; }));
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(clipboardListeners, 2);

    // Hiding the whole window (to the tray) is no new tab.
    pages.hide();
    // The tab goes through a hide and a show here as well, so it cannot go by those alone when it
    // decides to start again.
    pages.show();
    settle();
    EXPECT_EQ(starts, 2);
}

// The same device is known to the cloud and heard on the LAN. Signed out it belongs to the LAN
// list; signing in has to move it to the own devices without leaving a second tile behind.
TEST_F(ConnectionsTabTest, SignedInOwnDevicesAreListedOnceInTheirSection) {
    test::FakeUser user;
    test::FakeCloudDevices cloud;
    const Device own = peer(QStringLiteral("My Laptop"), QStringLiteral("own-1"));
    cloud.add(own);
    const QString self = container_->deviceFullInfo().value()->state().did.value_or(QString());
    // The preview is stored under a key made from this device's own id and the other's, so the id
    // has to come from the container.
    cloud.previews[generateConversationKey(self, QStringLiteral("own-1"))] = QStringLiteral("Upload 2 files");
    ASSERT_TRUE(nearby()->registerDevice(own).ok());
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Guest"), QStringLiteral("guest"))).ok());

    ConnectionsServices s = services();
    s.user = &user;
    s.cloudDevices = &cloud;
    QStringList fileHelperLines;
    // The tab asks for this tile when it builds the own devices section, so a non-empty
    // fileHelperLines means that the section was built.
    s.pages.fileHelperTile = [&fileHelperLines](std::optional<QColor>, const QString& line, std::function<void()>) {
        fileHelperLines << line;
        return new QLabel(QStringLiteral("file helper"));
    };
    ConnectionsTab tab(s);
    tab.show();
    const QStringList bothOnTheLan{QStringLiteral("My Laptop+"), QStringLiteral("Guest+")};
    test::processEventsUntil([&] { return aliases(tab.lanDevices()) == bothOnTheLan; });  // the rebuild is queued

    // Signed out: no own-devices section, the own device is a LAN device like any other.
    EXPECT_TRUE(fileHelperLines.isEmpty());
    EXPECT_EQ(aliases(tab.lanDevices()), bothOnTheLan);
    EXPECT_EQ(tab.findChildren<DeviceListItem*>().size(), 2);

    user.signIn(QStringLiteral("Ada"), 7);
    const QStringList guestOnly{QStringLiteral("Guest+")};
    // Waits for both effects of signing in, the new section and the shorter LAN list, before
    // either is checked.
    test::processEventsUntil([&] { return !fileHelperLines.isEmpty() && aliases(tab.lanDevices()) == guestOnly; });
    EXPECT_FALSE(fileHelperLines.isEmpty());
    EXPECT_EQ(aliases(tab.lanDevices()), guestOnly);
    // Searches the whole tab, not just the LAN part. A device listed in both sections would make
    // three tiles.
    const auto items = tab.findChildren<DeviceListItem*>();
    ASSERT_EQ(items.size(), 2);  // the own device once, and the guest
    QStringList titles;
    for (const QLabel* title : tab.findChildren<QLabel*>(QStringLiteral("sectionTitle"))) titles << title->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("My Devices"), QStringLiteral("External Devices")}));
}

TEST_F(ConnectionsTabTest, WithoutAWebSiteTheMenuOffersNoneOfItsPages) {
    test::FakeUser user;
    ConnectionsServices s = services();
    s.user = &user;
    s.webSite = QUrl();
    ConnectionsTab tab(s);
    tab.show();
    settle();
    // The menu has five entries with a web site, as the next test expects; the two checked below
    // are the ones that go.
    EXPECT_EQ(tab.mainMenus().size(), 3);
    EXPECT_FALSE(tab.mainMenus().contains(QStringLiteral("Instructions")));
    EXPECT_FALSE(tab.mainMenus().contains(QStringLiteral("Download Clients")));
}

// Entries are chosen by their visible text, so the strings here are the English ones and have to
// match what mainMenus() offers.
TEST_F(ConnectionsTabTest, MenuActionsOpenTheirTargets) {
    test::FakeUser user;
    ConnectionsServices s = services();
    s.user = &user;
    ConnectionsTab tab(s);
    tab.show();
    settle();
    EXPECT_EQ(tab.mainMenus().size(), 5);

    tab.onMenuSelected(QStringLiteral("Instructions"));
    tab.onMenuSelected(QStringLiteral("Download Clients"));
    tab.onMenuSelected(QStringLiteral("Troubleshoot"));
    // The page names are joined to the site set in services(), and Troubleshoot lands in the same
    // list, so the comparison covers the order of the calls too.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://example.test/about.html"),
                                   QStringLiteral("https://example.test/download.html"), QStringLiteral("troubleshoot")}));

    // Signed out, adding a drive asks to sign in first and opens no editor.
    opened.clear();
    // The entry is offered while signed out as well; the sign-in is asked for only when it is
    // chosen.
    EXPECT_TRUE(tab.mainMenus().contains(QStringLiteral("Add cloud drive")));
    tab.onMenuSelected(QStringLiteral("Add cloud drive"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("login")});
    EXPECT_EQ(toastText(tab), QStringLiteral("Add cloud drive, please login first"));
    user.signIn(QStringLiteral("Ada"), 7);
    settle();
    // Signed in, the entry never asks to sign in.
    for (const QString& menu : tab.mainMenus()) EXPECT_FALSE(menu.contains(QStringLiteral("login"))) << menu.toStdString();
    opened.clear();
    tab.onMenuSelected(QStringLiteral("Add cloud drive"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("driveEditor")});

    // An unknown text does nothing.
    opened.clear();
    tab.onMenuSelected(QStringLiteral("Nothing"));
    // An empty list shows that an unmatched text does not fall through to one of the real entries.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ConnectionsTabTest, ManualConnectionAndQrCodeOpenTheirDialogs) {
    ConnectionsTab tab(services());
    tab.show();
    settle();

    tab.onMenuSelected(QStringLiteral("Manual Connect"));
    auto* input = tab.findChild<InputConnectDialog*>(QStringLiteral("inputConnectDialog"));
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->isVisible());
    EXPECT_TRUE(input->isModal());
    input->reject();
    settle();

    tab.activateWindow();
    // Focus can only be checked in an active window, and the window system grants activation in
    // its own time.
    ASSERT_TRUE(test::processEventsUntil([&tab] { return tab.isActiveWindow(); }));
    tab.header()->qrButton()->setFocus(Qt::TabFocusReason);
    tab.header()->qrButton()->click();
    // The dialog deletes itself on closing. The guarded pointer turns null then, which the test
    // waits for below.
    QPointer<DeviceQRDialog> qr = tab.findChild<DeviceQRDialog*>(QStringLiteral("deviceQrDialog"));
    ASSERT_NE(qr, nullptr);
    EXPECT_TRUE(qr->isVisible());
    EXPECT_EQ(qr->windowType(), Qt::Popup);  // a tap outside closes it
    EXPECT_EQ(QApplication::activePopupWidget(), qr.data());

    // It takes the keyboard, its code reads as a picture of the text it encodes, Escape closes it
    // and the focus goes back to the button that opened it.
    ASSERT_EQ(QApplication::focusWidget(), qr->closeButton());
    QAccessibleInterface* code = QAccessible::queryAccessibleInterface(qr->codeView());
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->role(), QAccessible::Graphic);
    EXPECT_EQ(code->text(QAccessible::Name), QStringLiteral("Device QR"));
    // The description has to be the encoded text itself, so it is compared with the view and not
    // with a fixed string.
    EXPECT_EQ(code->text(QAccessible::Description), qr->codeView()->text());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the widget that has the focus, as a real key press would be; from the close button
    // it has to reach the dialog.
    QApplication::sendEvent(QApplication::focusWidget(), &escape);
    ASSERT_TRUE(test::processEventsUntil([&qr] { return qr.isNull(); }));
    // tab.focusWidget() remembers the window's focus child even while the window is inactive,
    // where QApplication::focusWidget() would give null.
    EXPECT_EQ(tab.focusWidget(), tab.header()->qrButton());  // the window's focus, once it is active again

    // Pressed with the mouse while the keyboard was elsewhere, the button still gets it back.
    QWidget* elsewhere = tab.header()->refreshButton();
    elsewhere->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(tab.focusWidget(), elsewhere);
    // click() does not move the focus to the button, so the focus is still on the refresh button
    // when the dialog opens. Returning to the previous holder would end there; the QR button must
    // be given it explicitly.
    tab.header()->qrButton()->click();
    qr = tab.findChild<DeviceQRDialog*>(QStringLiteral("deviceQrDialog"));
    ASSERT_NE(qr, nullptr);
    QKeyEvent escapeAgain(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &escapeAgain);
    ASSERT_TRUE(test::processEventsUntil([&qr] { return qr.isNull(); }));
    EXPECT_EQ(tab.focusWidget(), tab.header()->qrButton());
}

TEST_F(ConnectionsTabTest, OnMobileTheFloatingButtonsSyncTheClipboardOpenPagesAndTellOfANewVersion) {
    ConnectionsServices s = services();
    // Switches the tab to its mobile form; the rest of the bundle stays as on the desktop.
    s.desktop = false;
    Notifier<std::vector<CrossFile>> pending;
    s.header.pendingFiles = &pending;
    int pendingOpened = 0;
    s.header.openPendingFiles = [&pendingOpened] { ++pendingOpened; };
    bool syncOn = false;
    int sent = 0;
    int settingsOpened = 0;
    // Reads the variable by reference at each click, so flipping syncOn later changes the answer
    // without building the tab again.
    s.mobile.clipboardSyncEnabled = [&syncOn] { return syncOn; };
    s.mobile.sendClipboardNow = [&sent] { ++sent; };
    s.mobile.openSettings = [&settingsOpened] { ++settingsOpened; };
    Notifier<std::optional<AppUpdateData>> update;
    s.mobile.appUpdate = &update;
    ConnectionsTab tab(s);
    tab.resize(kMinimumWindowSize);
    tab.show();
    settle();

    // A row at the bottom centre, inside the tab.
    ASSERT_NE(tab.floatingButtons(), nullptr);
    const QRect row = tab.floatingButtons()->geometry();
    EXPECT_TRUE(tab.rect().contains(row));
    // Centres are whole pixels, so a row of odd width in a tab of even width may be off by one.
    EXPECT_LE(std::abs(row.center().x() - tab.rect().center().x()), 1);
    // The top of the row has to lie within two button heights of the lower edge, which leaves room
    // for a margin but not for a row floating in the middle.
    EXPECT_GT(row.top(), tab.height() - 2 * FloatingActionButton::kSize);
    const auto filesButtons = tab.floatingButtons()->findChildren<SelectedFilesButton*>();
    // An ASSERT because front() is clicked further down.
    ASSERT_EQ(filesButtons.size(), 1);
    test::expectControlsInside(tab);
    EXPECT_EQ(tab.clipboardSyncButton()->accessibleName(), QStringLiteral("Sync clipboard to connected devices"));
    EXPECT_EQ(tab.settingsButton()->toolTip(), QStringLiteral("Settings"));

    tab.clipboardSyncButton()->click();  // the sync is off: only the hint
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(toastText(tab),
              QStringLiteral("Please enable clipboard sync in settings. Note: target device also needs to enable this"));
    syncOn = true;
    tab.clipboardSyncButton()->click();
    EXPECT_EQ(sent, 1);
    tab.settingsButton()->click();
    EXPECT_EQ(settingsOpened, 1);
    filesButtons.front()->click();
    EXPECT_EQ(pendingOpened, 1);

    EXPECT_EQ(tab.newVersionBadge(), nullptr);
    AppUpdateData newer;
    newer.versionName = QStringLiteral("2.1.0");
    update.setState(newer);
    // No events are processed after setState, so the badge has to be made within the call.
    ASSERT_NE(tab.newVersionBadge(), nullptr);
    EXPECT_TRUE(tab.newVersionBadge()->isVisible());
    update.setState(std::nullopt);
    // Taking the update back removes the badge altogether instead of hiding it.
    EXPECT_EQ(tab.newVersionBadge(), nullptr);

    // A fresh bundle has the desktop form again, and there the row is not built at all.
    ConnectionsTab desktopTab(services());
    EXPECT_EQ(desktopTab.floatingButtons(), nullptr);
}

TEST_F(ConnectionsTabTest, OnMobileATapOpensThePageAndATabletIndentsTheTiles) {
    ConnectionsServices s = services();
    s.desktop = false;
    QStringList pushed;
    // The page is handed over to whoever pushes it. Nothing shows it here, so the hook deletes it
    // after noting the title.
    s.pages.push = [&pushed](QWidget* page, const QString& title) {
        pushed << title;
        delete page;
    };
    s.pages.localChatPage = [](const Device& device) { return new QLabel(device.alias); };
    ConnectionsTab tab(s);
    tab.resize(kMinimumWindowSize);
    tab.show();
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1"))).ok());
    ASSERT_TRUE(test::processEventsUntil([&] { return tab.lanItems().size() == 1; }, 30000));
    tab.lanItems().front()->activate();
    EXPECT_EQ(pushed, QStringList{QStringLiteral("Laptop")});
    EXPECT_FALSE(pcUIState.state().currentChatDevice.has_value());  // the desktop selection is not touched

    // The limit lies between 699 and 700: up to 699 the tiles are indented by 8, from 700 on by
    // 24. The last step goes from 1000 back to 650, so the wide indent also has to be given up
    // again.
    const struct Step {
        int width;
        int indent;
    } steps[] = {{kMinimumWindowSize.width(), 8}, {699, 8}, {700, 24}, {1000, 24}, {650, 8}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.width);
        tab.resize(step.width, 600);
        ASSERT_TRUE(test::processEventsUntil([&] { return tab.tileIndent() == step.indent; }, 30000));
        ASSERT_EQ(tab.lanItems().size(), 1);
        // tileIndent() is the value the tab has chosen, while x() is where the tile really is. The
        // layout may follow a little later, hence a second wait.
        ASSERT_TRUE(test::processEventsUntil([&] { return tab.lanItems().front()->x() == step.indent; }, 30000))
            << tab.lanItems().front()->x();
    }
}

// Puts the mobile tab inside the shell, where the shell's own controls take part of the room, and
// checks that nothing is cut off at the smallest size.
TEST_F(ConnectionsTabTest, TheMobileShellShowsTheMobileTabWholeInTheSmallestWindow) {
    ConnectionsServices s = services();
    s.desktop = false;
    Notifier<std::vector<CrossFile>> pending;
    s.header.pendingFiles = &pending;
    HomeTabNotifier homeTab;
    MobileShellServices shell;
    // Captures the bundle by value, so each call gives a copy with the same pointers and hooks;
    // pending is declared before home and outlives it.
    shell.pages = std::make_shared<ConnectionsHomePages>([s] { return s; });
    HomePage home(homeTab, std::move(shell));
    // A layout raises its window's minimum to fit the content unless a minimum is set explicitly.
    // Without this line, content too large would widen the window and the check at the end would
    // not notice.
    home.setMinimumSize(kMinimumWindowSize);
    home.resize(kMinimumWindowSize);
    home.show();
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1"))).ok());
    auto* tab = qobject_cast<ConnectionsTab*>(home.page(HomeTab::connections));
    ASSERT_NE(tab, nullptr);
    // With s.desktop false the pages must provide the plain tab, so no desktop one may be anywhere
    // in the shell.
    EXPECT_EQ(home.findChild<PCConnectionsTab*>(), nullptr);
    ASSERT_TRUE(test::processEventsUntil([&] { return tab->lanItems().size() == 1; }, 30000));
    EXPECT_TRUE(tab->floatingButtons()->isVisible());
    test::expectControlsInside(home);
}

}  // namespace
}  // namespace qm
