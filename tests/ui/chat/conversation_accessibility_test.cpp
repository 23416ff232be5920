// What a screen reader finds when it walks the accessibility tree down from the application, as
// the accessibility bus does, around a device conversation: an entry's open menu and the delete
// confirmation while they are open, entries named by their file, and no row of a hidden page.
#include "chat_views_fixture.h"
#include "core/i18n/translations.h"
#include "support/accessibility_check.h"
#include "support/event_loop.h"
#include "ui/chat/chat_list_view.h"
#include "ui/chat/chat_messages_model.h"
#include "ui/chat/custom_device_message_widget.h"
#include "ui/dialogs/delete_msg_alert_dialog.h"
#include "ui/window/application_accessible.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>

#include <algorithm>

namespace qm::test {
namespace {

class ConversationAccessibilityTest : public ChatViewsTest {
protected:
    void SetUp() override {
        ChatViewsTest::SetUp();
        installApplicationAccessibility();  // as the program's application root does
        QAccessible::setActive(true);
    }

    static bool anyNamed(const std::vector<SeenNode>& nodes, const QString& name) {
        return std::ranges::any_of(nodes, [&name](const SeenNode& node) { return node.name == name; });
    }
};

TEST_F(ConversationAccessibilityTest, TheEntrysMenuAndTheDeleteConfirmationAreInTheTreeWhileOpen) {
    const UnifyMessage entry(kMe, sentFile(QStringLiteral("s1"), QStringLiteral("report.pdf"), FileType::pdf, std::nullopt));
    CustomDeviceMessageWidget view(peerDevice(), kMe, entry, true, services);
    view.resize(400, view.heightForWidth(400));
    view.show();
    // The entry says which file it is, how big, and that it was sent.
    const QString spoken = QStringLiteral("report.pdf, 5 B, [Sent] PDF");
    EXPECT_EQ(view.accessibleName().remove(QChar(0x2068)).remove(QChar(0x2069)), spoken);
    const std::vector<SeenNode> before = showingNodes();
    EXPECT_TRUE(std::ranges::any_of(before, [&view](const SeenNode& node) { return node.name == view.accessibleName(); }));
    EXPECT_TRUE(showingNodes(QAccessible::PopupMenu).empty());

    const std::unique_ptr<QMenu> menu = view.buildMenu();
    QStringList entries;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) entries << action->text();
    ASSERT_FALSE(entries.isEmpty());
    menu->popup(view.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(processEventsUntil([&menu] { return menu->isVisible(); }));
    const std::vector<SeenNode> menus = showingNodes(QAccessible::PopupMenu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].children, entries);
    for (const QString& name : entries) EXPECT_TRUE(anyNamed(showingNodes(QAccessible::MenuItem), name)) << name.toStdString();
    menu->close();
    ASSERT_TRUE(processEventsUntil([&menu] { return !menu->isVisible(); }));
    EXPECT_TRUE(showingNodes(QAccessible::PopupMenu).empty());

    // The confirmation of clearing a conversation, as the device list asks it.
    DeleteMsgAlertDialog dialog(t().general.confirmClearSessionRecords(), true, &view);
    dialog.show();
    ASSERT_TRUE(processEventsUntil([&dialog] { return dialog.isVisible(); }));
    const std::vector<SeenNode> dialogs = showingNodes(QAccessible::Dialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].name, t().general.deleteConfirm());
    const std::vector<SeenNode> buttons = showingNodes(QAccessible::Button);
    EXPECT_TRUE(anyNamed(buttons, t().general.cancelDelete()));
    EXPECT_TRUE(anyNamed(buttons, t().general.confirmDelete()));
    EXPECT_TRUE(anyNamed(showingNodes(QAccessible::CheckBox), t().general.deleteLocalFile()));
    dialog.reject();
}

TEST_F(ConversationAccessibilityTest, ConversationRowsAreNamedByTheirFileAndShowOnlyWhileTheirPageShows) {
    provider().putSendEntry(sentFile(QStringLiteral("s1"), QStringLiteral("report.pdf"), FileType::pdf, std::nullopt, 1), true);
    provider().putReceiveEntry(receivedFile(QStringLiteral("r1"), QStringLiteral("photo.bin"), FileType::other, std::nullopt, 2), true);
    ChatMessagesModel model(provider(), kPeerDid);
    QStackedWidget pages;
    auto* list = new ChatListView(model, [](const UnifyMessage&, QWidget* parent) { return new QLabel(parent); });
    list->setAccessibleName(QStringLiteral("Conversation"));
    pages.addWidget(list);
    pages.addWidget(new QLabel(QStringLiteral("Another page")));
    pages.resize(400, 500);
    pages.show();
    ASSERT_TRUE(processEventsUntil([list] { return list->isVisible(); }));

    const auto rowNames = [] {
        QStringList names;
        for (const SeenNode& row : showingNodes(QAccessible::ListItem))
            names << QString(row.name).remove(QChar(0x2068)).remove(QChar(0x2069));
        return names;
    };
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("report.pdf, 5 B, [Sent] PDF"),
                                       QStringLiteral("photo.bin, 5 B, [Received] File")}));
    const std::vector<SeenNode> lists = showingNodes(QAccessible::List);
    EXPECT_TRUE(anyNamed(lists, QStringLiteral("Conversation")));

    pages.setCurrentIndex(1);
    EXPECT_EQ(rowNames(), QStringList());
    EXPECT_FALSE(anyNamed(showingNodes(QAccessible::List), QStringLiteral("Conversation")));
}

}  // namespace
}  // namespace qm::test
