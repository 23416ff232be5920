// The clipboard sync over the real (offscreen) clipboard: what a change sends, the pause of a copy
// on a peer's behalf, and a received text on its way to the clipboard and the history.
#include "core/clipboard/clipboard_history_notifier.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/clipboard/clipboard_receive.h"
#include "core/db/db_test_support.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/pending_send_list.h"
#include "ui/window/gui_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Satisfies the notifier's need for a send list; whatever is added is dropped.
class NoSendList : public PendingSendList {
public:
    void addFiles(const QStringList&) override {}
    void addDirectory(const QString&) override {}
    void addMessage(const QString&) override {}
};

Device device(const QString& alias, const QString& did, const QString& ip) {
    Device d;
    d.did = did;
    d.alias = alias;
    d.ip = ip;
    d.port = 53317;
    d.version = QStringLiteral("2.0");
    return d;
}

class ClipboardSyncTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The clipboard belongs to the whole process, so a text left by an earlier test would
        // still be there.
        QGuiApplication::clipboard()->clear();
        ClipboardSyncServices sync;
        // One object is both watcher and clipboard, as a copy made by the notifier itself must
        // also be able to come back as a change.
        sync.watcher = &system_;
        sync.system = &system_;
        sync.autoSyncClipboard = [this] { return switchOn; };
        sync.ownDevice = [] { return device(QStringLiteral("Me"), QStringLiteral("sp_me"), QStringLiteral("10.0.0.1")); };
        sync.devices = [this] { return devices; };
        sync.isDeviceDidClipboardEnabled = [this](const std::optional<QString>& did) {
            asked.push_back(did.value_or(QString()));
            // Each question is recorded before it is answered, so asked also holds the devices
            // that are refused.
            return ready(did && permitted.contains(*did));
        };
        // Nothing goes over the network: the message is kept and done is called with status 200
        // before this returns, so every send counts as delivered.
        sync.syncClipboard = [this](const Device& peer, const DirectMessageEntry& message,
                                    std::function<void(Result<ClientResponse>)> done) {
            sent.emplace_back(peer, message);
            ClientResponse answer;
            answer.status = 200;
            done(answer);
        };
        sync.showToast = [this](const QString& text) { toasts << text; };
        clipboard = std::make_unique<ClipboardNotifier>([this]() -> PendingSendList& { return sendList_; }, std::move(sync));
        history = std::make_unique<ClipboardHistoryNotifier>(database());
    }

    void TearDown() override {
        // Both notifiers must be gone before the base class takes down the database that history
        // was built over.
        clipboard.reset();
        history.reset();
        DatabaseTest::TearDown();
    }

    // Another program puts `text` on the clipboard.
    static void copiedElsewhere(const QString& text) { QGuiApplication::clipboard()->setText(text); }

    QStringList sentTo() const {
        QStringList dids;
        for (const auto& [peer, message] : sent) dids << peer.did.value_or(QString());
        return dids;
    }

    // Clears only what was observed; the switch, the permissions, the clipboard and the history
    // stay as they are.
    void clearRecords() {
        sent.clear();
        toasts.clear();
        asked.clear();
    }

    NoSendList sendList_;
    // Declared before clipboard, which holds pointers to it, so it is also destroyed after it.
    GuiClipboard system_;
    std::unique_ptr<ClipboardNotifier> clipboard;
    std::unique_ptr<ClipboardHistoryNotifier> history;
    bool switchOn = true;
    std::vector<Device> devices{device(QStringLiteral("A"), QStringLiteral("sp_a"), QStringLiteral("10.0.0.2")),
                                device(QStringLiteral("B"), QStringLiteral("sp_b"), QStringLiteral("10.0.0.3")),
                                device(QStringLiteral("C"), QStringLiteral("sp_c"), QStringLiteral("10.0.0.4"))};
    // B alone is paired unless a case replaces the set.
    QSet<QString> permitted{QStringLiteral("sp_b")};
    std::vector<std::pair<Device, DirectMessageEntry>> sent;
    std::vector<QString> asked;
    QStringList toasts;
};

TEST_F(ClipboardSyncTest, AChangeGoesToThePermittedDevicesWhileSyncIsOn) {
    // The last two columns are the expected result. Forcing skips the pairing but not the switch:
    // "switch off, forced" sends nothing, while "forced" reaches all three devices with nobody
    // paired.
    const struct {
        const char* name;
        bool switchOn;
        bool force;
        QSet<QString> permitted;
        QStringList sentTo;
        QStringList toasts;
    } cases[] = {
        {"switch off", false, false, {QStringLiteral("sp_b")}, {}, {}},
        {"switch off, forced", false, true, {}, {}, {}},
        {"nobody paired", true, false, {}, {}, {QStringLiteral("Clipboard sync started to 0 devices")}},
        {"one paired", true, false, {QStringLiteral("sp_b")}, {QStringLiteral("sp_b")}, {QStringLiteral("Clipboard sync started to 1 device")}},
        {"forced", true, true, {}, {QStringLiteral("sp_a"), QStringLiteral("sp_b"), QStringLiteral("sp_c")},
         {QStringLiteral("Clipboard sync started to 3 devices")}},
    };
    // Both steps are needed: start() makes the watcher observe the clipboard, setListener()
    // registers the notifier with it.
    system_.start();
    clipboard->setListener();
    const QString text = QStringLiteral("你好, clipboard ✓");
    for (const auto& c : cases) {
        clearRecords();
        switchOn = c.switchOn;
        permitted = c.permitted;
        if (c.force) {
            // The text is placed while nobody listens, so the copy itself starts no unforced round
            // and the direct call below is the only one.
            clipboard->removeListener();
            copiedElsewhere(text);
            clipboard->setListener();
            clipboard->handleClipboardChangeEvent(true);
        } else {
            // The case's name makes each text differ from what the clipboard already holds.
            copiedElsewhere(text + QString::fromLatin1(c.name));
        }
        // A round shows one toast, and its count depends on the permission answers, so the records
        // can be compared once it is there.
        ASSERT_TRUE(processEventsUntil([&] { return toasts.size() == c.toasts.size(); }, 30000)) << c.name;
        EXPECT_EQ(sentTo(), c.sentTo) << c.name;
        EXPECT_EQ(toasts, c.toasts) << c.name;
        // The permission is asked for every device unless forced, one after another.
        const std::vector<QString> everyDevice{QStringLiteral("sp_a"), QStringLiteral("sp_b"), QStringLiteral("sp_c")};
        // With the switch off no device is even asked about.
        EXPECT_EQ(asked, c.switchOn && !c.force ? everyDevice : std::vector<QString>{}) << c.name;
    }
    // The message: the UTF-8 text in Base64, from this device to the peer.
    const DirectMessageEntry& message = sent.back().second;
    EXPECT_EQ(message.messageType, DirectMessageEntry::clipboard);
    EXPECT_TRUE(message.base64Encoded);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(message.data.toLatin1())), text);
    EXPECT_EQ(message.senderDeviceId, QStringLiteral("sp_me"));
    EXPECT_EQ(message.senderAlias, QStringLiteral("Me"));
    // The last case was the forced one, sent to A, B and C in that order, so the last message is
    // C's.
    EXPECT_EQ(message.receiverDeviceId, QStringLiteral("sp_c"));
    EXPECT_EQ(message.status, DirectMessageEntry::sending);

    // A clipboard without text sends nothing and says so.
    clearRecords();
    // The switch is still on and nobody is paired, yet the toast speaks of the empty clipboard and
    // not of 0 devices.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(processEventsUntil([&] { return !toasts.isEmpty(); }, 30000));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("The clipboard is empty")});
    EXPECT_TRUE(sent.empty());

    // Stopped, the watcher reports nothing.
    system_.stop();
    clearRecords();
    copiedElsewhere(QStringLiteral("unwatched"));
    // An absence cannot be waited for, so the loop runs for the full 200 ms. The switch is still
    // on, and a heard change would show a toast even with nobody paired, as the "nobody paired"
    // case does.
    processEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(ClipboardSyncTest, ACopyOnAPeersBehalfIsNotSentBackAndAnInAppCopyIs) {
    system_.start();
    clipboard->setListener();
    clipboard->setListener();  // never registered twice: a change is sent once
    copiedElsewhere(QStringLiteral("first"));
    ASSERT_TRUE(processEventsUntil([&] { return !toasts.isEmpty(); }, 30000));
    EXPECT_EQ(sentTo(), QStringList{QStringLiteral("sp_b")});

    clearRecords();
    // The false marks a copy made for a peer: the notifier stops listening around the write, so
    // the text does not go back out.
    EXPECT_TRUE(clipboard->copy(QStringLiteral("from a peer"), false));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("from a peer"));
    EXPECT_FALSE(system_.hasListeners());
    // Listening again a second later; the write itself was not heard.
    ASSERT_TRUE(processEventsUntil([&] { return system_.hasListeners(); }, 30000));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(toasts.isEmpty());

    // Copied inside the program (the history's copy button): sent like any copy.
    EXPECT_TRUE(clipboard->copy(QStringLiteral("from the history"), true));
    ASSERT_TRUE(processEventsUntil([&] { return !toasts.isEmpty(); }, 30000));
    // Exactly one message, to B: the listener came back once after the pause, not twice.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(sent[0].second.data.toLatin1())), QStringLiteral("from the history"));
}

TEST_F(ClipboardSyncTest, AReceivedTextGoesOnTheClipboardAndIntoTheHistoryWithoutAnEcho) {
    system_.start();
    // Far enough back to tell the sender's time from the time of receipt in the check on
    // createTime.
    const QDateTime sentLongAgo = QDateTime::currentDateTime().addDays(-3);
    // The plain text is itself valid Base64 (of "hello") and must stay as it is, because only the
    // flag decides on decoding. The bytes ff fe survive the Base64 step but can never occur in
    // UTF-8, so that case is refused at the second step.
    const struct {
        const char* name;
        QString data;
        bool base64Encoded;
        std::optional<QString> applied;  // none: refused, nothing changes
    } cases[] = {
        {"Base64 of UTF-8", QString::fromLatin1(QStringLiteral("你好，世界").toUtf8().toBase64()), true, QStringLiteral("你好，世界")},
        {"plain text", QStringLiteral("aGVsbG8="), false, QStringLiteral("aGVsbG8=")},
        {"not Base64", QStringLiteral("**not base64**"), true, std::nullopt},
        {"not UTF-8", QString::fromLatin1(QByteArray("\xff\xfe", 2).toBase64()), true, std::nullopt},
    };
    for (const auto& c : cases) {
        // Set while nobody listens, "before" is not sent anywhere; it is there to show that a
        // refused message leaves the clipboard alone.
        clipboard->removeListener();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        clipboard->setListener();
        clearRecords();
        // The history is shared by the cases and grows: 0 entries before the first, 1 before the
        // second and 2 before each refused one.
        const std::size_t before = history->records().size();
        DirectMessageEntry message;
        message.messageType = DirectMessageEntry::clipboard;
        message.data = c.data;
        message.base64Encoded = c.base64Encoded;
        message.senderAlias = QStringLiteral("Phone");
        message.senderDeviceId = QStringLiteral("sp_b");
        message.timestamp = sentLongAgo;
        const QDateTime received = QDateTime::currentDateTime();
        const Status handled = await(handleReceiveClipboardMessage(*clipboard, *history, message));
        EXPECT_EQ(handled.ok(), c.applied.has_value()) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.applied.value_or(QStringLiteral("before"))) << c.name;
        // Fatal on a mismatch, because front() below needs an entry.
        ASSERT_EQ(history->records().size(), before + (c.applied ? 1 : 0)) << c.name;
        if (c.applied) {
            const ClipboardContent& record = history->records().front();
            EXPECT_EQ(record.content, *c.applied) << c.name;
            // The history holds the decoded text, so the flag is off even when the message came as
            // Base64.
            EXPECT_FALSE(record.base64Encoded) << c.name;
            EXPECT_EQ(record.sender, QStringLiteral("Phone")) << c.name;
            // The entry carries the time of receipt, with a second of slack, and not the message's
            // timestamp from three days ago.
            EXPECT_GE(record.createTime.toMSecsSinceEpoch(), received.toMSecsSinceEpoch() - 1000) << c.name;
            EXPECT_GT(record.id, 0) << c.name;
        }
        // Whatever the peer sent is not sent back to it.
        processEventsUntil([] { return false; }, 300);
        // The sender is B, the one paired device, and the switch is on, so an echo would show up
        // here.
        EXPECT_TRUE(sent.empty()) << c.name;
    }
}

}  // namespace
}  // namespace qm::test
