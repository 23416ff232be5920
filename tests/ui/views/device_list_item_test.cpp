// The device list item: name, badges, menus and what each entry does; the device tile.
#include "ui/views/device_list_item.h"
#include "ui/views/device_views.h"

#include "core/foundation/notifier.h"
#include "support/event_loop.h"
#include "ui/views/theme_colors.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Checks the device list item and the device tile without network or account. An item gets its
// facts and carries out its menu entries through DeviceListServices; FakeServices answers from
// plain fields and writes each action to `calls`, so a test sets fields, triggers an entry by its
// label, then compares the log and the toast. The fixture shares one set of services, one window
// and one tap counter among the items of a test. Mouse, key and accessibility events are sent
// straight to the item, and labels are matched in English.
Device peer(const QString& alias, std::optional<QString> did = std::nullopt) {
    Device d;
    d.did = std::move(did);
    d.ip = QStringLiteral("192.168.1.23");
    d.fingerprint = QStringLiteral("fp-") + alias;
    d.alias = alias;
    d.deviceModel = QStringLiteral("Linux");
    return d;
}

// Callbacks are answered before the method returns, so a test can check the log and the toast
// right after triggering an entry, with no waiting.
class FakeServices : public DeviceListServices {
public:
    std::optional<bool> clipboardSettingOf(const QString& did) const override {
        // A missing entry gives nullopt, which differs from a stored false: the item keeps its
        // last value on the first and switches off on the second.
        const auto it = settings.state().find(did);
        return it == settings.state().end() ? std::nullopt : std::optional<bool>(it->second);
    }
    bool clipboardSyncSwitchedOn() const override { return switchedOn.state(); }
    // A change of either notifier calls `changed`, without passing the value on, so the caller has
    // to read the settings again. The returned connection is the one to the settings.
    QMetaObject::Connection watchClipboardSettings(const QObject* context, std::function<void()> changed) override {
        switchedOn.watch(context, [changed](bool) { changed(); });
        return settings.watch(context, [changed](const auto&) { changed(); });
    }
    void isDeviceDidClipboardEnabled(const QString& did, std::function<void(bool)> answer) override {
        answer(clipboardSettingOf(did).value_or(false));
    }
    QSet<QString> onlineFingerprints() const override { return online; }
    bool isMyDevice(const Device& device) const override {
        // A device without a DID is never one's own, and testing for it first keeps the
        // dereference valid. Signing out makes the answer false for every device, whatever
        // cloudDids holds.
        return signedIn && device.did && cloudDids.contains(*device.did);
    }
    std::optional<Device> getParcelnetDevice(const QString& did) const override {
        const auto it = known.find(did);
        return it == known.end() ? std::nullopt : std::optional<Device>(it->second);
    }
    void removeCloudDevice(const QString& did) override { calls << QStringLiteral("removeCloudDevice ") + did; }
    Device thisDevice() const override { return peer(QStringLiteral("me"), QStringLiteral("my-did")); }
    void enableClipboardSync(const Device& p, const Device& self, bool enable, std::function<void(bool)> done) override {
        // The log names the peer first and this device second, so a request to peer p reads
        // "enableClipboardSync p me on".
        calls << QStringLiteral("enableClipboardSync %1 %2 %3").arg(p.alias, self.alias, enable ? u"on" : u"off");
        done(peerAgrees);
    }
    void removeNearbyDevice(const Device& device) override { calls << QStringLiteral("removeNearbyDevice ") + device.alias; }
    void removeByChatDevice(const Device& device, bool deleteFiles) override {
        calls << QStringLiteral("removeByChatDevice %1 %2").arg(device.alias, deleteFiles ? u"files" : u"keep");
    }
    void kickOffDevice(const QString& did, std::function<void(KickOffAnswer)> done) override {
        calls << QStringLiteral("kickOffDevice ") + did;
        done(kickOff);
    }
    std::optional<DeleteResult> showDeleteMsgAlertDialog(QWidget*, const QString& text, bool withCheckBox) override {
        calls << QStringLiteral("dialog %1 %2").arg(text, withCheckBox ? u"check" : u"plain");
        return deleteAnswer;
    }

    Notifier<std::map<QString, bool>> settings;
    // Starts on and no test changes it, so the tests vary only the entries in `settings`.
    Notifier<bool> switchedOn{true};
    QSet<QString> online;
    bool signedIn = true;
    QSet<QString> cloudDids;
    std::map<QString, Device> known;
    bool peerAgrees = false;
    KickOffAnswer kickOff;
    // Empty stands for a cancelled dialog, which is the answer until a test sets one.
    std::optional<DeleteResult> deleteAnswer;
    QStringList calls;
};

// The menu is built anew on each call, so the texts reflect the services and settings of that
// moment.
QStringList menuTexts(DeviceListItem& item) {
    QStringList texts;
    const std::unique_ptr<QMenu> menu = item.buildMenu();  // the actions die with their menu
    for (const QAction* action : menu->actions()) texts << action->text();
    return texts;
}

void trigger(DeviceListItem& item, const QString& text) {
    const std::unique_ptr<QMenu> menu = item.buildMenu();
    for (QAction* action : menu->actions()) {
        // Leaves after the first match, so one call runs one entry at most. A label that is not
        // there fails the test instead of passing unnoticed.
        if (action->text() == text) return action->trigger();
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
}

// Looks through the whole window of the widget, so a toast raised by another item in the same
// window is found too. No toast gives an empty string.
QString toastText(const QWidget& widget) {
    const auto* toast = widget.window()->findChild<QLabel*>(QStringLiteral("toast"));
    return toast ? toast->text() : QString();
}

class DeviceListItemTest : public testing::Test {
protected:
    FakeServices services;
    QWidget window;
    void SetUp() override { window.resize(400, 300); }
    // The item has the window as its parent and a unique_ptr as its owner. That works because the
    // tests hold items as locals: they are destroyed before the fixture's window and take
    // themselves off its list of children.
    std::unique_ptr<DeviceListItem> item(const Device& device, std::optional<QColor> selection = std::nullopt) {
        auto made = std::make_unique<DeviceListItem>(device, [this] { ++taps; }, selection, QStringLiteral("hello"), services, &window);
        // Items are not laid out, so several in one test lie on top of each other in the window's
        // corner. Events therefore go to an item directly and not by position.
        made->resize(380, 70);
        return made;
    }
    int taps = 0;
};

TEST_F(DeviceListItemTest, OwnDevicesGetTheKickOffMenuAndTheCloudBadgeOnlyWhileSignedIn) {
    services.cloudDids = {QStringLiteral("d1")};
    // The first two cases are the same device and differ only in being signed in; the third has a
    // DID outside cloudDids, the fourth has none.
    const struct Case {
        Device device;
        bool signedIn;
        QStringList menu;
    } cases[] = {
        {peer(QStringLiteral("mine"), QStringLiteral("d1")), true,
         {QStringLiteral("Kick off device"), QStringLiteral("Request clipboard sync")}},
        {peer(QStringLiteral("mine"), QStringLiteral("d1")), false,
         {QStringLiteral("Request clipboard sync"), QStringLiteral("Clear records"), QStringLiteral("Delete session")}},
        {peer(QStringLiteral("other"), QStringLiteral("d2")), true,
         {QStringLiteral("Request clipboard sync"), QStringLiteral("Clear records"), QStringLiteral("Delete session")}},
        {peer(QStringLiteral("nodid")), true,
         {QStringLiteral("Request clipboard sync"), QStringLiteral("Clear records"), QStringLiteral("Delete session")}},
    };
    for (const Case& c : cases) {
        services.signedIn = c.signedIn;
        auto shown = item(c.device);
        EXPECT_EQ(menuTexts(*shown), c.menu) << c.device.alias.toStdString();
        // Two entries mean the menu for one's own device and three the one for other devices, so
        // the expected menu also tells what isMyDevice() must answer.
        EXPECT_EQ(shown->isMyDevice(), c.menu.size() == 2);
    }
}

TEST_F(DeviceListItemTest, TheNameComesFromTheKnownDeviceAndTheLanBadgeFromTheFingerprints) {
    Device lanTwin = peer(QStringLiteral("Desk (LAN)"), QStringLiteral("d1"));
    services.known[QStringLiteral("d1")] = lanTwin;
    // This is the fingerprint of the item shown, while the known device under d1 has "fp-Desk
    // (LAN)". The item counting as online thus proves that the name comes from the known device
    // but the LAN state from the item's own fingerprint.
    services.online = {QStringLiteral("fp-cloud")};
    auto known = item(peer(QStringLiteral("cloud"), QStringLiteral("d1")));
    // Nothing is known under d9, so the item falls back to its own alias, as does the one with no
    // DID to look up.
    auto unknown = item(peer(QStringLiteral("plain"), QStringLiteral("d9")));
    auto noDid = item(peer(QStringLiteral("bare")));
    EXPECT_EQ(known->getDeviceAlias(), QStringLiteral("Desk (LAN)"));
    EXPECT_EQ(unknown->getDeviceAlias(), QStringLiteral("plain"));
    EXPECT_EQ(noDid->getDeviceAlias(), QStringLiteral("bare"));
    EXPECT_EQ(known->getLanConnectionState(), DeviceConnectionState::lanOnline);
    EXPECT_EQ(unknown->getLanConnectionState(), DeviceConnectionState::lanOffline);
}

TEST_F(DeviceListItemTest, TheSyncLabelFollowsTheSettingsAndKeepsItsValueWithoutAnEntry) {
    auto shown = item(peer(QStringLiteral("p"), QStringLiteral("d1")));
    EXPECT_EQ(menuTexts(*shown).first(), QStringLiteral("Request clipboard sync"));
    EXPECT_FALSE(shown->isClipboardSyncEnabled());
    // The item already exists here, so this checks that it follows a change and not just the value
    // it was built with.
    services.settings.setState({{QStringLiteral("d1"), true}});
    EXPECT_TRUE(shown->isClipboardSyncEnabled());
    EXPECT_EQ(menuTexts(*shown).first(), QStringLiteral("Terminate clipboard sync"));
    services.settings.setState({{QStringLiteral("other"), false}});  // no entry for d1: unchanged
    EXPECT_TRUE(shown->isClipboardSyncEnabled());
    // An entry that says false does switch it off, unlike the missing entry above.
    services.settings.setState({{QStringLiteral("d1"), false}});
    EXPECT_FALSE(shown->isClipboardSyncEnabled());
}

TEST_F(DeviceListItemTest, SyncRequestsAskForTheOppositeAndToastByOutcome) {
    // In the third case the peer's answer is false as well, yet no toast is expected: an outcome
    // is announced only when sync was being switched on.
    const struct Case {
        bool enabledNow;
        bool peerAgrees;
        QString call;
        QString toast;
    } cases[] = {
        {false, true, QStringLiteral("enableClipboardSync p me on"),
         QStringLiteral("The other device agreed, clipboard sync enabled successfully!")},
        {false, false, QStringLiteral("enableClipboardSync p me on"), QStringLiteral("The other device rejected clipboard sync")},
        {true, false, QStringLiteral("enableClipboardSync p me off"), QString()},
    };
    for (const Case& c : cases) {
        // A fresh window for each case, since toastText() searches the window and could otherwise
        // find the toast of the case before.
        QWidget host;
        host.resize(400, 300);
        services.calls.clear();
        // Set before the item is built, so that it starts with this value and offers the matching
        // menu label.
        services.settings.setState({{QStringLiteral("d1"), c.enabledNow}});
        services.peerAgrees = c.peerAgrees;
        DeviceListItem shown(peer(QStringLiteral("p"), QStringLiteral("d1")), {}, std::nullopt, std::nullopt, services, &host);
        trigger(shown, c.enabledNow ? QStringLiteral("Terminate clipboard sync") : QStringLiteral("Request clipboard sync"));
        EXPECT_EQ(services.calls, QStringList{c.call});
        EXPECT_EQ(toastText(host), c.toast);
        // Only the second case, a refused request to switch on, goes on to the four-second wait.
        if (c.enabledNow || c.peerAgrees) continue;
        // A refusal stays long enough to be read: still there after four seconds.
        test::processEventsUntil([] { return false; }, 4000);
        EXPECT_EQ(toastText(host), c.toast);
    }
}

TEST_F(DeviceListItemTest, ClearAsksFirstAndDeleteAndKickOffDoNot) {
    auto other = item(peer(QStringLiteral("p"), QStringLiteral("d2")));
    trigger(*other, QStringLiteral("Clear records"));  // cancelled
    services.deleteAnswer = DeleteResult{true, true};
    trigger(*other, QStringLiteral("Clear records"));
    trigger(*other, QStringLiteral("Delete session"));
    // Two dialogs but one removal: the first was cancelled. "Delete session" adds its removal with
    // no dialog before it.
    EXPECT_EQ(services.calls, (QStringList{QStringLiteral("dialog Clear session records? check"),
                                           QStringLiteral("dialog Clear session records? check"),
                                           QStringLiteral("removeByChatDevice p files"), QStringLiteral("removeNearbyDevice p")}));

    services.calls.clear();
    services.cloudDids = {QStringLiteral("d1")};
    auto mine = item(peer(QStringLiteral("m"), QStringLiteral("d1")));
    // A code other than 0 is a failure: its message goes into the toast and the device stays in
    // the list. With code 0 the device is removed, so the log below has two kick-offs and a single
    // removeCloudDevice after the second.
    services.kickOff = {4022, QStringLiteral("boom")};
    trigger(*mine, QStringLiteral("Kick off device"));
    // Checked before the second kick-off, while the toast of the failed one is the only one
    // raised.
    EXPECT_EQ(toastText(window), QStringLiteral("Failed to kick off device: boom"));
    services.kickOff = {0, QString()};
    trigger(*mine, QStringLiteral("Kick off device"));
    EXPECT_EQ(services.calls, (QStringList{QStringLiteral("kickOffDevice d1"), QStringLiteral("kickOffDevice d1"),
                                           QStringLiteral("removeCloudDevice d1")}));
}

TEST_F(DeviceListItemTest, SelectionWinsOverHoverAndPressTintsTheCard) {
    const QColor selection(0xFFC9C9C9u);
    auto selected = item(peer(QStringLiteral("s")), selection);
    auto plain = item(peer(QStringLiteral("p")));
    window.show();
    const ThemeColors colors = themeColors(plain.get());
    EXPECT_EQ(plain->backgroundColor(), QColor(0xFFF1F1F1u));
    EXPECT_EQ(plain->borderColor(), QColor(Qt::transparent));
    EXPECT_FALSE(plain->hasShadow());

    for (DeviceListItem* shown : {selected.get(), plain.get()}) {
        // Hover is produced by sending the event to both items, so the test does not depend on
        // where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(shown, &enter);
    }
    // Hover leaves the selected card in its selection colour, while the plain one changes to the
    // surface colour and gains a shadow.
    EXPECT_EQ(selected->backgroundColor(), selection);
    EXPECT_EQ(selected->borderColor(), colors.primary);
    EXPECT_EQ(selected->nameColor(), colors.primary);
    EXPECT_EQ(plain->backgroundColor(), colors.surface);
    EXPECT_TRUE(plain->hasShadow());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), plain->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plain.get(), &press);
    EXPECT_EQ(plain->backgroundColor(), withOpacity(colors.primary, 0.10));
    // The button that changed is the left one, but none is held any more, hence NoButton for the
    // pressed set.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), plain->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plain.get(), &release);
    EXPECT_EQ(taps, 1);
    // No leave event was sent, so after the release the card goes back to its hover colour and not
    // to the idle one.
    EXPECT_EQ(plain->backgroundColor(), colors.surface);
}

// The entries of the menu that `open` pops up, read and closed as soon as it shows.
QStringList poppedMenu(const std::function<void()>& open) {
    QStringList texts;
    // Queued before open(), because opening a menu can run an event loop that lasts until the menu
    // closes. The timer fires inside that loop, reads the entries and closes the menu, which lets
    // open() return. The list is a local, so all this has to happen before open() is done.
    QTimer::singleShot(0, [&texts] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without a popup the list stays empty, and the callers' comparisons fail on it.
        if (!menu) return;
        for (const QAction* action : menu->actions()) texts << action->text();
        menu->close();
    });
    open();
    return texts;
}

TEST_F(DeviceListItemTest, EnterAndSpacePressTheItemAndShiftF10OrTheMenuKeyOpenItsMenu) {
    auto shown = item(peer(QStringLiteral("p"), QStringLiteral("d2")));
    // Qt marks the Enter key of the number pad with KeypadModifier, so that modifier must still
    // count as a plain press. Shift or Control with a pressing key must not tap.
    const struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int taps;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 1}, {Qt::Key_Enter, Qt::KeypadModifier, 1}, {Qt::Key_Space, Qt::NoModifier, 1},
        {Qt::Key_Space, Qt::ShiftModifier, 0}, {Qt::Key_Return, Qt::ControlModifier, 0}, {Qt::Key_A, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        // Each case counts from zero, so a stray tap cannot carry over into the next.
        taps = 0;
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(shown.get(), &press);
        EXPECT_EQ(taps, c.taps) << c.key << " " << c.modifiers;
    }

    const QStringList menu{QStringLiteral("Request clipboard sync"), QStringLiteral("Clear records"), QStringLiteral("Delete session")};
    // The key presses above needed no visible window; the popups below are opened from a shown
    // item.
    window.show();
    EXPECT_EQ(poppedMenu([&] {
                  QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
                  QApplication::sendEvent(shown.get(), &shiftF10);
              }),
              menu);
    // The Menu key arrives as a context-menu event from the keyboard.
    EXPECT_EQ(poppedMenu([&] {
                  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), QCursor::pos());
                  QApplication::sendEvent(shown.get(), &menuKey);
              }),
              menu);
    // The last case of the loop left the count at zero, so this shows that opening the menu by
    // either key does not also press the item.
    EXPECT_EQ(taps, 0);
}

TEST_F(DeviceListItemTest, AScreenReaderHearsNameStateAndLastMessageAndCanPressOrOpenTheMenu) {
    // peer() builds the fingerprint from the alias, so this puts Laptop online and leaves Phone
    // offline.
    services.online = {QStringLiteral("fp-Laptop")};
    auto online = item(peer(QStringLiteral("Laptop"), QStringLiteral("d1")), QColor(0xFFC9C9C9u));
    auto offline = item(peer(QStringLiteral("Phone"), QStringLiteral("d2")));
    window.show();

    // Qt keeps these interfaces in its own cache, so the test does not delete them.
    QAccessibleInterface* laptop = QAccessible::queryAccessibleInterface(online.get());
    QAccessibleInterface* phone = QAccessible::queryAccessibleInterface(offline.get());
    ASSERT_TRUE(laptop && phone);
    EXPECT_EQ(laptop->role(), QAccessible::Button);
    // The name joins alias, connection state and the last message, which the fixture sets to
    // "hello" for its items.
    EXPECT_EQ(laptop->text(QAccessible::Name), QStringLiteral("Laptop, Online, hello"));
    EXPECT_EQ(phone->text(QAccessible::Name), QStringLiteral("Phone, Offline, hello"));
    EXPECT_TRUE(laptop->state().focusable);
    EXPECT_TRUE(laptop->state().selected);
    EXPECT_FALSE(phone->state().selected);
    EXPECT_TRUE(phone->state().hasPopup);

    QAccessibleActionInterface* actions = phone->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);
    // Phone has a DID outside cloudDids, so it gets the menu with three entries.
    EXPECT_EQ(poppedMenu([&] { actions->doAction(QAccessibleActionInterface::showMenuAction()); }).size(), 3);

    // The sync state is read from the description, and the interface fetched earlier must already
    // reflect the change.
    services.settings.setState({{QStringLiteral("d2"), true}});
    EXPECT_EQ(phone->text(QAccessible::Description), QStringLiteral("Clipboard auto-syncing"));
}

TEST_F(DeviceListItemTest, KeyboardFocusDrawsARingOnTheCard) {
    auto shown = item(peer(QStringLiteral("p")));
    window.show();
    window.activateWindow();
    // A widget gets the keyboard focus only in an active window, and the window system activates
    // it in its own time, so wait for it.
    ASSERT_TRUE(test::processEventsUntil([this] { return window.isActiveWindow(); }));
    // Pictures of the window, where the card's shadow effect is drawn too.
    const auto picture = [this] { return window.grab().toImage(); };
    shown->clearFocus();  // the activated window gave it to its only control
    const QImage idle = picture();
    shown->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(shown->hasFocus());
    const QImage focused = picture();
    // The ring runs along the edge, inside the card; the middle stays as it was.
    const QPoint edge = shown->mapTo(&window, QPoint(shown->width() / 2, 3));
    EXPECT_NE(idle.pixelColor(edge), focused.pixelColor(edge));
    const QPoint middle = shown->mapTo(&window, QPoint(shown->width() / 2, shown->height() / 2));
    EXPECT_EQ(idle.pixelColor(middle), focused.pixelColor(middle));
}

TEST(DeviceTile, BadgesShowTheShortAddressAndTheModel) {
    const struct Case {
        QString ip;
        std::optional<QString> model;
        QStringList badges;
    } cases[] = {
        {QStringLiteral("192.168.1.23"), QStringLiteral("Windows"), {QStringLiteral("#23"), QStringLiteral("Windows")}},
        {QStringLiteral("fe80"), std::nullopt, {QStringLiteral("#fe80")}},
    };
    for (const Case& c : cases) {
        Device device = peer(QStringLiteral("target"));
        // peer() fills in an address and the model Linux, so both are replaced, the model also
        // when the case has none.
        device.ip = c.ip;
        device.deviceModel = c.model;
        DeviceListTile tile(device);
        QStringList badges;
        for (const DeviceBadge* badge : tile.findChildren<DeviceBadge*>()) badges << badge->text();
        // The lists are compared in order, so the address badge has to come before the model
        // badge.
        EXPECT_EQ(badges, c.badges);
    }
}

}  // namespace
}  // namespace qm
