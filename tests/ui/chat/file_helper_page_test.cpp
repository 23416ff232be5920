/*
 * Drives the file-helper page through the fixture and checks what each action leaves behind. A
 * test sets the answers of the relay and the address detection, builds a page with makePage, acts
 * through send or the page's own methods, and then reads the message store, the file rows, the
 * pending list and the fixture's recordings. Stores and file rows finish their work on the event
 * loop, so results are read after settle, awaitRelay or processEventsUntil. makePage replaces the
 * fixture's single page, so a page reference ends with the next call. The later tests look at the
 * shown widgets: their geometry in both directions, keyboard focus, translated texts and the
 * accessibility tree.
 */
#include "file_helper_fixture.h"

#include "core/i18n/translations.h"
#include "core/lan/conversation_key.h"
#include "support/accessibility_check.h"
#include "support/locale_fit.h"
#include "ui/chat/chat_list_view.h"
#include "ui/chat/cloud_messages_model.h"
#include "ui/chat/custom_bubble.h"
#include "ui/chat/im_custom_message_widget.h"
#include "ui/chat/im_file_item_widget.h"
#include "ui/theme/theme_style.h"
#include "ui/views/elided_label.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Which way a text went, as the store and the LAN sender saw it.
enum class Route { none, cloud, lan };

// The LAN sender is asked first because a LAN text also leaves a record in the store's list: one
// LAN entry and one stored message must give lan, while the list alone would give cloud. The
// sender's entries have to be cleared between sends, or an old one decides the answer.
Route routeOf(const CloudMsgList& list, const RecordingDirectSender& lan) {
    if (!lan.entries.empty()) return Route::lan;
    return list.empty() ? Route::none : Route::cloud;
}

TEST_F(FileHelperTest, EachModeSendsTheTextTheWayTheDetectionAllows) {
    // One row of the table: the page and mode to send with, what the detection answers, and what
    // must follow. `detects` says whether the page asks for a detection at all, and `cleared` is
    // the value the page must hand to the send's done callback.
    struct Case {
        const char* name;
        bool allDevices;
        TransferMode mode;
        std::optional<DetectionAnswer> detection;  // none: the dialog was cancelled
        bool detects;
        std::optional<QString> toast;
        bool cleared;
        Route route;
    };
    const Device fresh = peer(QStringLiteral("192.168.1.9"));
    // For a cancelled dialog the fixture records the request but does not call the completion. The
    // page is expected to treat that like an unreachable device: local mode keeps the text, auto
    // mode goes on through the cloud.
    const std::vector<Case> cases = {
        {"remote", false, TransferMode::remote, std::nullopt, false, std::nullopt, true, Route::cloud},
        {"all devices in auto mode", true, TransferMode::autoMode, std::nullopt, false, std::nullopt, true, Route::cloud},
        {"local, unreachable", false, TransferMode::local, DetectionAnswer{peer(), false}, true, t().general.lanUnavailable(), false, Route::none},
        {"local, cancelled", false, TransferMode::local, std::nullopt, true, t().general.lanUnavailable(), false, Route::none},
        {"auto, unreachable", false, TransferMode::autoMode, DetectionAnswer{peer(), false}, true, t().general.lanUnavailableUseWan(), true, Route::cloud},
        {"auto, cancelled", false, TransferMode::autoMode, std::nullopt, true, t().general.lanUnavailableUseWan(), true, Route::cloud},
        {"auto, reachable", false, TransferMode::autoMode, DetectionAnswer{fresh, true}, true, std::nullopt, true, Route::lan},
        {"local, reachable", false, TransferMode::local, DetectionAnswer{fresh, true}, true, std::nullopt, true, Route::lan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each row first drops what the previous one left.
        // Without this the second LAN row would find two targets where it expects one, and toasts
        // of an earlier row could satisfy a later check.
        store_->clear();
        toasts_.clear();
        detected_.clear();
        lan_.entries.clear();
        lan_.targets.clear();
        // Set before the send, since the fixture's detection reads it at the moment the page asks.
        detection_ = c.detection;
        FileHelperPage& page = makePage(c.allDevices ? self_.state() : peer(), c.allDevices);
        // The answer is an optional, so a done callback that was not called gives an empty value,
        // which equals neither true nor false and fails the row.
        EXPECT_EQ(send(QStringLiteral("hello"), {}, c.mode), c.cleared);
        EXPECT_EQ(detected_.size(), c.detects ? 1u : 0u);
        if (c.toast) {
            EXPECT_TRUE(toasts_.contains(*c.toast)) << toasts_.join(u'|').toStdString();
        }
        // The list is looked up by the page's own key, which is "all" for the all-devices page and
        // the key of the two devices otherwise.
        const CloudMsgList& list = store_->getMsgList(page.getChatSearchKey());
        EXPECT_EQ(routeOf(list, lan_), c.route);
        if (c.route == Route::cloud) {
            ASSERT_EQ(list.size(), 1u);
            // Source type 0 is the mark of a text sent through the cloud; the LAN rows below
            // expect 1.
            EXPECT_EQ(list[0].sourceType, 0);
            EXPECT_EQ(list[0].receiverDeviceId, c.allDevices ? QStringLiteral("all") : kPeer);
        }
        if (c.route == Route::lan) {
            ASSERT_EQ(lan_.targets.size(), 1u);
            EXPECT_EQ(lan_.targets[0].ip, fresh.ip) << "the detected address is used";
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].sourceType, 1) << "a LAN text is a local record, never deleted at the backend";
            // The LAN sender answers with a default Status, which counts as delivered, so the
            // record ends at 1, the same value an accepted relay message gets.
            EXPECT_EQ(list[0].status, 1);
            EXPECT_EQ(page.getPageSubTitle(), fresh.showAllIPs());
        }
    }
}

// The detection answers reachable, so both ways are open: remote mode would store a cloud message
// and auto mode would reach the LAN sender. Both places must stay empty after the two sends.
TEST_F(FileHelperTest, SpacesOnlyAreNeverSent) {
    detection_ = DetectionAnswer{peer(), true};
    FileHelperPage& page = makePage(peer(), false);
    for (const TransferMode mode : {TransferMode::remote, TransferMode::autoMode}) {
        send(QStringLiteral("   "), {}, mode);
    }
    EXPECT_TRUE(store_->getMsgList(page.getChatSearchKey()).empty());
    EXPECT_TRUE(lan_.entries.empty());
}

// The configuration stays as SetUp built it, while the tests that expect a file to reach the relay
// call setAccessConfig(3) first. Auto mode gets here after an unreachable detection and remote
// mode directly, so each has its own toast.
TEST_F(FileHelperTest, WithoutStorageTheFilesStayPendingAndTheStorageSettingsOpen) {
    const CrossFile file = pendingFile(QStringLiteral("a.txt"));
    struct Case {
        TransferMode mode;
        std::optional<DetectionAnswer> detection;
        QString toast;
    };
    for (const Case& c : {Case{TransferMode::autoMode, DetectionAnswer{peer(), false}, t().general.lanUnavailableS3NotConfigured()},
                          Case{TransferMode::remote, std::nullopt, t().general.s3NotConfiguredPleaseConfigure()}}) {
        toasts_.clear();
        detection_ = c.detection;
        FileHelperPage& page = makePage(peer(), false);
        // The text is empty, so a message in the store's list could only come from the file.
        send(QString(), {file}, c.mode);
        EXPECT_TRUE(toasts_.contains(c.toast));
        EXPECT_TRUE(store_->getMsgList(page.getChatSearchKey()).empty());
        EXPECT_TRUE(relayed_.empty());
        // The same pending file serves both rows, so it must still be listed after the first send
        // for the second row to hold.
        EXPECT_EQ(pending_->state().size(), 1u);
    }
    // The counter is not reset between the rows: two refused sends open the storage settings once
    // each, which makes 2.
    EXPECT_EQ(storagePagesOpened_, 2);
}

// Sends the same pending file twice: the relay refuses it with 500, then accepts it with 0. The
// first send must leave the message and its file row marked as failed and the file pending; the
// second must empty the pending list.
TEST_F(FileHelperTest, PendingFilesAreKeptUntilTheRelayAcceptedTheMessage) {
    config_->setAccessConfig(3);
    const CrossFile file = pendingFile(QStringLiteral("photo.jpg"));
    FileHelperPage& page = makePage(peer(), false);

    // The fixture hands out this answer when the page calls the relay, so it has to be in place
    // before the send.
    relayAnswer_ = Resp{500, QStringLiteral("relay down"), {}};
    send(QStringLiteral("caption"), {file}, TransferMode::remote);
    awaitRelay();
    ASSERT_EQ(relayed_.size(), 1u);
    const CloudMsgData refused = relayed_[0];
    EXPECT_EQ(refused.msgType, 1);
    EXPECT_EQ(QByteArray::fromBase64(refused.msgData.toLatin1()).contains("photo.jpg"), true) << "the payload travels in Base64";
    const CloudMsgList& afterRefusal = store_->getMsgList(page.getChatSearchKey());
    // Found by the id the relay saw, not by position, because this send also carried a caption and
    // the file message need not be the first in the list.
    const auto fileMessage = std::find_if(afterRefusal.begin(), afterRefusal.end(),
                                          [&](const LocalMsgDataTbCompanion& m) { return m.msgId == refused.msgId; });
    ASSERT_NE(fileMessage, afterRefusal.end());
    EXPECT_EQ(fileMessage->status, -1);
    EXPECT_TRUE(fileMessage->msgData->contains(QStringLiteral("photo.jpg"))) << "stored plain";
    EXPECT_EQ(pending_->state().size(), 1u) << "the pending list is the way to send again";
    // The stored payload is a JSON object with a "files" array; the file's id in it leads to its
    // row in the file store, which must have failed along with the message.
    const Result<OrderedJson> body = parseJsonObject(fileMessage->msgData->toUtf8());
    const QString fileId = QString::fromStdString((*body)["files"][0]["fileId"].get<std::string>());
    ASSERT_NE(files_->getFileMsg(fileId), nullptr);
    EXPECT_EQ(files_->getFileMsg(fileId)->fileHandleState, std::optional<qint64>(filestate::kFailed));

    relayAnswer_ = Resp{0, QStringLiteral("ok"), OrderedJson::object()};
    // awaitRelay returns as soon as this list is not empty. With the refused message still in it,
    // the wait would end at once and the checks below would read the old message.
    relayed_.clear();
    // The accepted message's address map is filled in by the relay's answer below.
    send(QString(), {file}, TransferMode::remote);
    awaitRelay();
    ASSERT_EQ(relayed_.size(), 1u);
    EXPECT_TRUE(pending_->state().empty());
    const LocalMsgDataTbCompanion* accepted = store_->getMsg(page.getChatSearchKey(), relayed_[0].msgId);
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->status, 1);
    // The other devices get the file's name, kind and size, never where it lies here.
    const QByteArray payload = QByteArray::fromBase64(relayed_[0].msgData.toLatin1());
    // The relayed copy and the stored copy of one message differ on purpose: the relayed one is
    // decoded and searched here, the stored one is checked at the end for the path that the
    // relayed one must not have.
    const Result<OrderedJson> relayedBody = parseJsonObject(payload);
    ASSERT_TRUE(relayedBody);
    const OrderedJson& relayedFile = (*relayedBody)["files"][0];
    EXPECT_TRUE(relayedFile["fileLocalPath"].is_null()) << payload.toStdString();
    EXPECT_TRUE(relayedFile["isUpload"].is_null());
    // Searches the whole payload for the file's directory, so the path is found in whichever field
    // it might appear, not just in fileLocalPath.
    EXPECT_FALSE(payload.contains(QFileInfo(file.path.value_or(QString())).absolutePath().toUtf8()));
    EXPECT_EQ(relayedFile["fileName"], "photo.jpg");
    // Matches the stored text itself, so it depends on JSON written without a space after the
    // colon. The closing quote is left out of the searched text.
    EXPECT_TRUE(accepted->msgData->contains(QStringLiteral("\"fileLocalPath\":\"") + file.path.value_or(QString())))
        << "this device keeps its own path";
}

// Sends six files in one message from the all-devices page, which goes to the relay in auto mode
// without a detection, and reads the type codes back from the relayed payload.
TEST_F(FileHelperTest, FileTypesAreDescribedByTheirCodes) {
    config_->setAccessConfig(3);
    std::vector<CrossFile> files;
    for (const auto& [name, type] : std::vector<std::pair<QString, FileType>>{
             {QStringLiteral("a.png"), FileType::image}, {QStringLiteral("b.mp4"), FileType::video},
             {QStringLiteral("c.pdf"), FileType::pdf}, {QStringLiteral("d.txt"), FileType::text},
             {QStringLiteral("e.apk"), FileType::apk}, {QStringLiteral("f.bin"), FileType::other}}) {
        CrossFile file = pendingFile(name);
        // Sets the type on the local copy that is sent; each file on disk holds the same five
        // bytes whatever its name, and the entry in the pending list is not touched.
        file.fileType = type;
        files.push_back(file);
    }
    makePage(self_.state(), true);
    send(QString(), files, TransferMode::autoMode);
    awaitRelay();
    ASSERT_EQ(relayed_.size(), 1u);
    const Result<OrderedJson> body =
        parseJsonObject(QByteArray::fromBase64(relayed_[0].msgData.toLatin1()));
    ASSERT_TRUE(body);
    std::vector<qint64> codes;
    for (const auto& file : (*body)["files"]) codes.push_back(file["fileType"].get<qint64>());
    // The codes come in the order the files were sent: image 10, video 11, pdf 12, text 13. The
    // apk and the other file share 400, so the code alone does not tell those two apart.
    EXPECT_EQ(codes, (std::vector<qint64>{10, 11, 12, 13, 400, 400}));
    EXPECT_EQ(relayed_[0].receiverDeviceId, QStringLiteral("all"));
    EXPECT_EQ(relayed_[0].chatSearchKey, QStringLiteral("all"));
}

// The first page is checked completely before the second is made, because makePage destroys the
// page that `all` refers to. The address "-" stands for an unknown one and must give the matching
// subtitle.
TEST_F(FileHelperTest, TitlesFollowThePageKindAndTheTargetAddress) {
    FileHelperPage& all = makePage(self_.state(), true);
    EXPECT_EQ(all.getPageTitle(), t().general.allDevices());
    EXPECT_EQ(all.getPageSubTitle(), t().general.sendToAllDevices());
    EXPECT_EQ(all.getChatSearchKey(), QStringLiteral("all"));
    FileHelperPage& unknown = makePage(peer(QStringLiteral("-")), false);
    EXPECT_EQ(unknown.getPageTitle(), t().general.myDeviceTitle(QStringLiteral("Laptop")));
    EXPECT_EQ(unknown.getPageSubTitle(), t().general.targetDeviceIpUnknown());
    EXPECT_EQ(unknown.getChatSearchKey(), generateConversationKey(kPeer, kMe));
}

TEST_F(FileHelperTest, TwoQuickRefreshesRunOnceAndToastOnce) {
    FileHelperPage& page = makePage(peer(), false);
    // A refresh still running since the page was made has to end first; otherwise the calls below
    // could fall into it and its toast would be counted with theirs.
    ASSERT_TRUE(processEventsUntil([&] { return !page.isRefreshing(); }, 30000));
    // The button says what it does, and "Loading" only while it works.
    EXPECT_EQ(page.refreshButton()->accessibleName(), QStringLiteral("Refresh"));
    toasts_.clear();
    // No events are processed between the two calls, so the second one arrives while the first is
    // still at work. It must start nothing of its own, which shows as a single toast at the end.
    page.refreshCloudMsgList();
    page.refreshCloudMsgList();
    EXPECT_TRUE(page.isRefreshing());
    EXPECT_EQ(page.refreshButton()->accessibleName(), QStringLiteral("Loading"));
    ASSERT_TRUE(processEventsUntil([&] { return !page.isRefreshing(); }, 30000));
    EXPECT_EQ(toasts_.size(), 1);
    EXPECT_EQ(page.refreshButton()->accessibleName(), QStringLiteral("Refresh"));
    EXPECT_EQ(page.refreshButton()->toolTip(), QStringLiteral("Refresh"));
}

// Every shown control of `message` lies inside its parent and inside the list's width, and a
// one-line label has the room for all of its text.
void expectNothingCut(const ImCustomMessageWidget& message, const QWidget& viewport) {
    // Checks the width against the viewport but not the height, because the conversation scrolls
    // up and down. `viewport` must be an ancestor of the message, as mapTo requires.
    for (const QWidget* control : message.findChildren<QWidget*>()) {
        if (!control->isVisible()) continue;
        const std::string name = control->metaObject()->className() + std::string(" ") + control->objectName().toStdString();
        // A widget's geometry is given in its parent's coordinates, so it can be compared with the
        // parent's own rectangle directly.
        EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()))
            << name << " at " << control->geometry().x() << "," << control->geometry().y() << " " << control->width()
            << "x" << control->height() << " in " << control->parentWidget()->width() << "x" << control->parentWidget()->height();
        const QRect inView(control->mapTo(&viewport, QPoint(0, 0)), control->size());
        EXPECT_GE(inView.left(), 0) << name;
        // QRect::right() is the last column inside the rectangle: in a viewport 300 wide, a
        // control that ends exactly at the edge has right() 299.
        EXPECT_LE(inView.right(), viewport.width() - 1) << name;
        const auto* label = qobject_cast<const QLabel*>(control);
        // Wrapping labels go on to another line and ElidedLabel shortens its text, so both may be
        // narrower than their text. A plain label has neither way out and needs its full size
        // hint.
        if (label && !label->wordWrap() && !qobject_cast<const ElidedLabel*>(label)) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << name << " " << label->text().toStdString();
        }
    }
}

// Puts two messages in the store once and builds a page over them for each direction, so the same
// long texts are measured from left to right and mirrored.
TEST_F(FileHelperTest, AFileMessageFitsTheSmallestWindowMirroredRightToLeft) {
    // A received file waiting for its manual download (the longest state line) and an own file
    // whose upload failed, each with a long name.
    MsgFileData waiting = file(QStringLiteral("file-waiting"), 123456789, QStringLiteral("holiday-pictures-from-the-mountains-2026.zip"));
    ASSERT_TRUE(await(store_->handleReceiveMsg(files(QStringLiteral("message-waiting"), {waiting}), false, true, 7)));
    MsgFileData failed = file(QStringLiteral("file-failed"), 5, QStringLiteral("quarterly-report-final-version-3.pdf"));
    failed.msgId = QStringLiteral("message-failed");
    failed.fileLocalPath = homePath() + QStringLiteral("/report.pdf");
    // A fatal assertion inside the helper leaves only the helper, so this wrapper is what stops
    // the test. The helper reads the file's local path and message id, which is why both are set
    // first.
    ASSERT_NO_FATAL_FAILURE(storeFailedUpload(failed, QStringLiteral("The request returned an invalid status code of 403")));

    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        FileHelperPage& page = makePage(peer(), false);
        // The direction and size are set before the page is shown, so the rows are laid out for
        // them from the start.
        page.setLayoutDirection(direction);
        page.resize(400, 500);
        page.show();
        // Widgets exist only after the database has delivered the messages and their file rows.
        // Measuring earlier could pass with no message to look at.
        ASSERT_TRUE(showsFileMessages(page, 2));
        settle();
        const QWidget& viewport = *page.messages()->viewport();
        for (const ImCustomMessageWidget* message : page.findChildren<ImCustomMessageWidget*>()) {
            SCOPED_TRACE(message->isMine() ? "own" : "received");
            expectNothingCut(*message, viewport);
            QAbstractButton* downloadAll = message->downloadAllButton();
            ASSERT_NE(downloadAll, nullptr);
            EXPECT_TRUE(downloadAll->isVisible());
            EXPECT_TRUE(downloadAll->focusPolicy() & Qt::TabFocus);
            ASSERT_EQ(message->fileRows().size(), 1u);
            EXPECT_TRUE(message->fileRows().front()->focusPolicy() & Qt::TabFocus);
            // Mirrored: the bubble keeps to its author's side and the action to the bubble's end.
            const int bubbleMiddle = message->bubble()->mapTo(&viewport, message->bubble()->rect().center()).x();
            const int actionMiddle = downloadAll->mapTo(&viewport, downloadAll->rect().center()).x();
            // An own message stands at the right and a received one at the left, and mirroring
            // swaps them. For an own message, left to right gives true != false, so right; right
            // to left gives true != true, so left.
            const bool towardsRight = message->isMine() != (direction == Qt::RightToLeft);
            EXPECT_EQ(bubbleMiddle > viewport.width() / 2, towardsRight);
            // The button's side depends on the direction alone, not on the author: right of the
            // bubble's middle from left to right, left of it when mirrored.
            EXPECT_EQ(actionMiddle > bubbleMiddle, direction == Qt::LeftToRight);
        }
    }
}

// "Download All" of a file message is a stop of the keyboard's walk through the conversation,
// shows that it has the focus and is named for screen readers like its label.
TEST_F(FileHelperTest, DownloadAllIsReachedByTabShowsItsFocusAndIsNamed) {
    MsgFileData waiting = file(QStringLiteral("file-waiting"), 4096, QStringLiteral("holiday.zip"));
    ASSERT_TRUE(await(store_->handleReceiveMsg(files(QStringLiteral("message-waiting"), {waiting}), false, true, 7)));
    FileHelperPage& page = makePage(peer(), false);
    page.resize(400, 500);
    page.show();
    // A widget gets the keyboard focus only in the active window, so the test asks for activation
    // and waits for it before it sets the focus.
    page.activateWindow();
    ASSERT_TRUE(showsFileMessages(page, 1));
    settle();
    ASSERT_TRUE(processEventsUntil([&page] { return page.isActiveWindow(); }));
    QAbstractButton* downloadAll = page.findChild<ImCustomMessageWidget*>()->downloadAllButton();
    ASSERT_NE(downloadAll, nullptr);

    page.messages()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(processEventsUntil([&page] { return QApplication::focusWidget() == page.messages(); }));
    QStringList walked;
    bool reached = false;
    // Tab order runs in a circle, so a button that is not part of it would keep the walk going for
    // ever; 40 steps end it. The visited widgets are collected to show the path when the check
    // fails.
    for (int step = 0; step < 40 && !reached; ++step) {
        // The key goes to whatever has the focus now, not to the page, so each step starts where
        // the last one ended and a widget that keeps Tab for itself would be noticed.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        walked << QString::fromLatin1(now->metaObject()->className()) + u' ' + now->accessibleName();
        reached = now == downloadAll;
    }
    EXPECT_TRUE(reached) << walked.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(downloadAll)->text(QAccessible::Name), t().general.downloadAll());
    // A screen reader walking down from the application finds it too, under its row.
    const std::vector<test::SeenNode> buttons = test::showingNodes(QAccessible::Button);
    EXPECT_TRUE(std::ranges::any_of(buttons, [](const test::SeenNode& node) { return node.name == t().general.downloadAll(); }));
    // The ring comes from the program's style sheet, in either theme.
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        applyTheme(*qApp, getTheme(ColorMode::system, brightness, nullptr));
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::showsFocusRing(downloadAll)) << (brightness == Brightness::dark ? "dark" : "light");
    }
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

// No text of the file helper is cut off in any language, for all devices and for one, at the
// default window and the smallest.
TEST_F(FileHelperTest, EveryLocalesTextsFitTheirRoom) {
    // Returns a function that builds a new page on each call, sizes it and hands it to the check.
    // `allDevices` is copied into the inner function because that one outlives the call that made
    // it.
    const auto helper = [this](bool allDevices) {
        return [this, allDevices](QSize window, const FitCheck& check) {
            FileHelperPage& page = makePage(allDevices ? self_.state() : peer(), allDevices);
            page.resize(window);
            check(page);
        };
    };
    expectTextsFitInEveryLocale({{"all devices", helper(true)}, {"one device", helper(false)}},
                                {kDefaultWindowSize, kMinimumWindowSize});
}

// Every name and description under `node` that a screen reader or any accessibility client can read.
void collectSpoken(QAccessibleInterface* node, QStringList& out, int depth = 0) {
    // child() may give null, which ends the branch here, so the loop below need not test it. The
    // depth limit of 64 stops the recursion if the tree leads back into itself.
    if (!node || !node->isValid() || depth > 64) return;
    out << node->text(QAccessible::Name) << node->text(QAccessible::Description);
    for (int i = 0; i < node->childCount(); ++i) collectSpoken(node->child(i), out, depth + 1);
}

// What the accessibility tree gives of a conversation with file messages: each file by its name,
// size and state in words, and never the payload's signed storage addresses, the local paths or
// the failure text a worker stored (which names both).
TEST_F(FileHelperTest, ScreenReadersHearFilesByNameSizeAndStateNeverByAddressOrPath) {
    const QString signature = QStringLiteral("X-Amz-Signature=9f86d081884c7d659a2feaa0c55ad015");
    const QString storage = QStringLiteral("https://storage.example.com/bucket/");
    MsgFileData waiting = file(QStringLiteral("file-waiting"), 123456, QStringLiteral("holiday.zip"));
    waiting.getUrl = storage + QStringLiteral("holiday.zip?X-Amz-Credential=AKIAEXAMPLE&") + signature;
    waiting.fileLocalPath = homePath() + QStringLiteral("/Downloads/holiday.zip");
    ASSERT_TRUE(await(store_->handleReceiveMsg(files(QStringLiteral("message-waiting"), {waiting}), false, true, 7)));
    MsgFileData failed = file(QStringLiteral("file-failed"), 5, QStringLiteral("report.pdf"));
    failed.msgId = QStringLiteral("message-failed");
    failed.fileLocalPath = homePath() + QStringLiteral("/report.pdf");
    failed.putUrl = storage + QStringLiteral("report.pdf?") + signature;
    // The failure text is built from the file's own path and upload address, so a page that showed
    // it as it is would give away both.
    ASSERT_NO_FATAL_FAILURE(storeFailedUpload(
        failed, QStringLiteral("cannot send %1 to %2").arg(*failed.fileLocalPath, *failed.putUrl)));

    FileHelperPage& page = makePage(peer(), false);
    page.resize(400, 600);
    page.show();
    ASSERT_TRUE(showsFileMessages(page, 2));
    settle();

    QStringList spoken;
    collectSpoken(QAccessible::queryAccessibleInterface(&page), spoken);
    // Matches a slash at the start of a text or after a space, quote, bracket, colon or equals
    // sign, then a name and a second slash. "/home/me" matches through "/home/"; a date such as
    // 12/05/2026 does not, because its slashes follow digits.
    static const QRegularExpression path(QStringLiteral(R"((^|[\s"'(:=])/[^\s/]+/)"));
    for (const QString& text : spoken) {
        // The home directory is searched by itself as well, so a path is also found where the
        // character before it would keep the pattern from matching.
        for (const QString& secret : {QStringLiteral("http"), QStringLiteral("://"), signature, homePath()})
            EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(path.match(text).hasMatch()) << text.toStdString();
    }
    const Strings& strings = t();
    // 123456 bytes divided by 1024 are 120.56, shown as "120.6 KB"; the failed file has the five
    // bytes the fixture wrote and stays in bytes.
    const QString waitingRow = strings.fileViews.fileRow(QStringLiteral("holiday.zip"), QStringLiteral("120.6 KB"),
                                                        strings.general.pleaseClickDownload());
    const QString failedRow = strings.fileViews.fileRow(QStringLiteral("report.pdf"), QStringLiteral("5 B"),
                                                       strings.fileViews.uploadFailed());
    // Each message as a row of the conversation, its file count over its files.
    EXPECT_TRUE(spoken.contains(QStringLiteral("1") + strings.general.filesCount(1) + u'\n' + failedRow))
        << spoken.join(u'|').toStdString();
    EXPECT_TRUE(spoken.contains(QStringLiteral("1") + strings.general.filesCount(1) + u'\n' + waitingRow))
        << spoken.join(u'|').toStdString();
}

}  // namespace
}  // namespace qm::test
