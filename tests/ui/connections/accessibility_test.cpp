// What a keyboard or a screen reader finds on the connections tab and its dialogs: every focusable
// control named in words of the window's language, in the order it is seen, the list's own stop
// showing the focus, and the focus kept
// on a device while the list is built again.
#include "connections_fixture.h"
#include "support/accessibility_check.h"
#include "ui/connections/connections_tab.h"
#include "ui/connections/elided_button.h"
#include "ui/connections/pc_home_header.h"
#include "ui/dialogs/connect_dialogs.h"
#include "ui/views/device_list_item.h"
#include "ui/views/focus_order.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace qm {
namespace {

using test::ConnectionsFixture;

class ConnectionsAccessibilityTest : public ConnectionsFixture {
protected:
    void settle() { test::processEventsUntil([] { return false; }, 30); }

    // A rebuilt list's items are shown by a call the layout queues, a loop pass after they exist.
    static bool showsDevices(const ConnectionsTab& tab, qsizetype count) {
        const QList<DeviceListItem*> items = tab.lanItems();
        return items.size() == count && std::ranges::all_of(items, [](const DeviceListItem* item) { return item->isVisible(); });
    }
};

TEST_F(ConnectionsAccessibilityTest, EveryFocusableControlHasAWordName) {
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1"))).ok());
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Phone"), QStringLiteral("d2"))).ok());
    const struct Screen {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    } screens[] = {
        {"connections tab", [this] { return std::make_unique<ConnectionsTab>(services()); }},
        {"manual connection",
         [this] { return std::make_unique<InputConnectDialog>(*container_->deviceFullInfo().value(), services().connect); }},
        {"device QR code", [this] {
             return std::make_unique<DeviceQRDialog>(*container_->deviceFullInfo().value(), *container_->server().value(),
                                                     container_->networkState());
         }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        const std::unique_ptr<QWidget> shown = screen.make();
        shown->resize(400, 600);
        shown->show();
        settle();
        EXPECT_EQ(test::badlyNamedControls(shown.get()), QStringList());
    }
}

TEST_F(ConnectionsAccessibilityTest, TheHeaderSaysWhatEachButtonDoesAndCountsTheOutbox) {
    ConnectionsTab tab(services());
    tab.show();
    settle();
    PCHomeHeader* header = tab.header();
    EXPECT_EQ(header->refreshButton()->accessibleName(), QStringLiteral("Refresh connection status"));
    EXPECT_EQ(header->qrButton()->accessibleName(), QStringLiteral("Device QR"));
    EXPECT_EQ(header->moreButton()->accessibleName(), QStringLiteral("More"));
    // The tooltips keep their own texts.
    EXPECT_EQ(header->refreshButton()->toolTip(), QStringLiteral("Refresh connection status"));
    EXPECT_EQ(header->pendingFilesButton()->accessibleName(), QStringLiteral("Outbox, Files: 0"));
    // Avatar and name are two different controls, and say so.
    EXPECT_EQ(header->avatarButton()->accessibleName(), QStringLiteral("Avatar"));
    EXPECT_EQ(header->nameButton()->accessibleName(), QStringLiteral("Not logged in"));
    EXPECT_EQ(header->nameButton()->accessibleDescription(), QStringLiteral("Login"));
}

TEST_F(ConnectionsAccessibilityTest, TabGoesThroughTheHeaderBeforeTheListAndTheFocusStaysOnADeviceWhileTheListChanges) {
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Laptop"), QStringLiteral("d1"))).ok());
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Phone"), QStringLiteral("d2"))).ok());
    ConnectionsTab tab(services());
    tab.resize(320, 600);
    tab.show();
    tab.activateWindow();
    ASSERT_TRUE(test::processEventsUntil([&tab] { return tab.isActiveWindow(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return showsDevices(tab, 2); }));  // the list is built through the event loop

    QStringList order;
    for (const QWidget* widget : focusOrder(&tab)) order << widget->accessibleName();
    const QStringList expected{QStringLiteral("Avatar"), QStringLiteral("Not logged in"), QStringLiteral("Refresh connection status"),
                               QStringLiteral("Device QR"), QStringLiteral("More"), QStringLiteral("Outbox, Files: 0"),
                               QStringLiteral("Connections"), QStringLiteral("Laptop, Online, No messages"),
                               QStringLiteral("Phone, Online, No messages")};
    EXPECT_EQ(order, expected);
    // The list's own stop, where the arrows scroll it, shows the ring like the controls do.
    EXPECT_TRUE(test::showsFocusRing(focusOrder(&tab).at(expected.indexOf(QStringLiteral("Connections")))));

    // The list is made anew on every change; the focused device keeps the focus.
    ASSERT_EQ(tab.lanItems().size(), 2);
    tab.lanItems().at(1)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Tablet"), QStringLiteral("d3"))).ok());
    ASSERT_TRUE(test::processEventsUntil([&] { return showsDevices(tab, 3); }));  // the rebuild is queued
    auto* focused = qobject_cast<DeviceListItem*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->device().alias, QStringLiteral("Phone"));

    // Enter opens its conversation; the focus stays on it.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(focused, &enter);
    ASSERT_TRUE(pcUIState.state().currentChatDevice.has_value());
    EXPECT_EQ(pcUIState.state().currentChatDevice->alias, QStringLiteral("Phone"));
    test::processEventsUntil([] {  // the highlight comes with the queued rebuild
        auto* item = qobject_cast<DeviceListItem*>(QApplication::focusWidget());
        return item && QAccessible::queryAccessibleInterface(item)->state().selected;
    });
    focused = qobject_cast<DeviceListItem*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->device().alias, QStringLiteral("Phone"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(focused)->state().selected);
}

}  // namespace
}  // namespace qm
