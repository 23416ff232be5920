// What a screen reader finds when it walks the accessibility tree down from the application, as
// the accessibility bus does, around a device conversation: an entry's open menu and the delete
// confirmation while they are open, entries named by their file, and no row of a hidden page.
#include "chat_views_fixture.h"
#include "core/i18n/translations.h"
#include "support/accessibility_check.h"
#include "support/accessibility_events.h"
#include "support/event_loop.h"
#include "ui/chat/chat_list_view.h"
#include "ui/chat/chat_messages_model.h"
#include "ui/chat/custom_device_message_widget.h"
#include "ui/dialogs/delete_msg_alert_dialog.h"
#include "ui/views/list_view_accessible.h"
#include "ui/window/application_accessible.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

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

// The controls a screen reader finds focused, as it walks down from the application: a view's
// row counts only while its view has the focus too.
QStringList focusedNames() {
    QStringList found;
    std::function<void(QAccessibleInterface*, bool, int)> visit = [&](QAccessibleInterface* node, bool parentFocused, int depth) {
        if (!node || !node->isValid() || depth > 64 || node->state().invisible) return;
        const bool item = node->role() == QAccessible::ListItem;
        const bool focused = node->state().focused && (!item || parentFocused);
        if (focused) found << QString(node->text(QAccessible::Name)).remove(QChar(0x2068)).remove(QChar(0x2069));
        for (int i = 0; i < node->childCount(); ++i) visit(node->child(i), focused, depth + 1);
    };
    visit(QAccessible::queryAccessibleInterface(QCoreApplication::instance()), false, 0);
    return found;
}

TEST_F(ConversationAccessibilityTest, AnEntryWithTheKeyboardIsTheFocusedRowAndItsSavedFolderIsInTheTree) {
    const QString saved = makeFile(QStringLiteral("photo.bin"));
    provider().putSendEntry(sentFile(QStringLiteral("s1"), QStringLiteral("report.pdf"), FileType::pdf, std::nullopt, 1), true);
    provider().putReceiveEntry(receivedFile(QStringLiteral("r1"), QStringLiteral("photo.bin"), FileType::other, saved, 2), true);
    ChatMessagesModel model(provider(), kPeerDid);
    ChatListView list(model, [this](const UnifyMessage& entry, QWidget* parent) {
        return new CustomDeviceMessageWidget(peerDevice(), kMe, entry, entry.author().id == kMe.id, services, parent);
    });
    list.setAccessibleName(QStringLiteral("Conversation"));
    list.resize(400, 500);
    list.show();
    list.activateWindow();
    ASSERT_TRUE(processEventsUntil([&list] { return list.liveWidgets() == 2; }));

    ASSERT_TRUE(processEventsUntil([&list] { return list.isActiveWindow(); }));
    // The window may have handed the keyboard to its first entry as it became active: each entry
    // below then takes it from the list itself.
    list.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(processEventsUntil([&list] { return QApplication::focusWidget() == &list; }));
    AccessibilityEvents heard;
    const auto focusEvents = [&heard] {
        QStringList names;
        for (const QString& name : heard.names(QAccessible::Focus)) names << QString(name).remove(QChar(0x2068)).remove(QChar(0x2069));
        return names;
    };
    const QString sent = QStringLiteral("report.pdf, 5 B, [Sent] PDF");
    const QString received = QStringLiteral("photo.bin, 5 B, [Received] File");
    for (const QString& name : {sent, received}) {
        QWidget* entry = nullptr;
        for (QObject* child : list.viewport()->children()) {
            auto* widget = qobject_cast<CustomDeviceMessageWidget*>(child);
            if (widget && QString(widget->accessibleName()).remove(QChar(0x2068)).remove(QChar(0x2069)) == name) entry = widget;
        }
        ASSERT_NE(entry, nullptr) << name.toStdString();
        entry->setFocus(Qt::TabFocusReason);
        // Told last, after the entry widget's own event, which names a control outside the tree.
        ASSERT_TRUE(processEventsUntil([&] { return !focusEvents().isEmpty() && focusEvents().back() == name; }))
            << focusEvents().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(focusedNames().contains(name)) << focusedNames().join(QStringLiteral(" | ")).toStdString();
    }

    // The folder a received file went to is read out with its row.
    const QString folder = QDir::toNativeSeparators(QFileInfo(saved).absolutePath());
    const QString savedIn = t().fileViews.savedIn(folder);
    EXPECT_TRUE(std::ranges::any_of(showingNodes(), [&savedIn](const SeenNode& node) {
        return QString(node.name).remove(QChar(0x2068)).remove(QChar(0x2069)) == savedIn;
    })) << savedIn.toStdString();
}

// Where a screen reader is told each entry lies, under a scale factor and inside a dialog: the
// rows of the conversation report the place of the entry that draws them. The case runs in a
// process of its own, started with QT_SCALE_FACTOR=2 by the case after it.
TEST_F(ConversationAccessibilityTest, ScaledRowsLieWhereTheirEntriesAre) {
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QStringLiteral("2")) GTEST_SKIP() << "runs under QT_SCALE_FACTOR=2";
    for (int minute = 1; minute <= 3; ++minute) {
        provider().putSendEntry(sentFile(QStringLiteral("s%1").arg(minute), QStringLiteral("f%1.pdf").arg(minute), FileType::pdf,
                                         std::nullopt, minute),
                                true);
    }
    ChatMessagesModel model(provider(), kPeerDid);
    QDialog sheet;
    auto* column = new QVBoxLayout(&sheet);
    auto* list = new ChatListView(model, [this](const UnifyMessage& entry, QWidget* parent) {
        return new CustomDeviceMessageWidget(peerDevice(), kMe, entry, true, services, parent);
    });
    column->addWidget(list);
    sheet.resize(400, 500);
    sheet.show();
    ASSERT_TRUE(processEventsUntil([list] { return list->liveWidgets() == 3; }));
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_EQ(rows->childCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const QWidget* entry = widgetDrawingRow(list, row);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(rows->child(row)->rect(), QRect(entry->mapToGlobal(QPoint(0, 0)), entry->size())) << row;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(entry))->rect(), rows->child(row)->rect()) << row;
    }
}

TEST(ConversationAccessibilityScaled, RowsLieWhereTheirEntriesAreUnderAScaleFactor) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ConversationAccessibilityTest.ScaledRowsLieWhereTheirEntriesAre")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

}  // namespace
}  // namespace qm::test
