/*
 * Exercises the picker options offered on each platform and the pickers that act on them, without
 * a real dialog or network. The fixture hands each picker a recording list, a recording sender and
 * a set of dialog callbacks; a test fills in the callback it needs, calls run() and compares what
 * was recorded. Log messages, the no-permission dialog and toasts land in one shared list, so
 * their relative order is checked too. Table tests reset the recorders before each case, because
 * the cases share one fixture.
 */
#include "core/foundation/logger.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/direct_message_sender.h"
#include "core/lan/pending_send_list.h"
#include "ui/picker/file_picker_option.h"
#include "ui/picker/kvo_file_picker.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

using O = FilePickerOption;

// Vectors are compared, so the order of the options counts as well as their presence. The macOS
// case allows the clipboard but is a cloud chat, and the option is missing there: both flags
// decide, not allowClipboard alone.
TEST(FilePickerOptions, PerPlatformWithTheClipboardLast) {
    struct Case {
        Platform platform;
        bool allowClipboard;
        bool isCloudChat;
        std::vector<O> expected;
    };
    const Case cases[] = {
        {Platform::Linux, true, false, {O::file, O::folder, O::text, O::clipboard}},
        {Platform::Windows, false, false, {O::file, O::folder, O::text}},
        {Platform::MacOs, true, true, {O::file, O::folder, O::text}},
        {Platform::Ios, false, false, {O::file, O::media, O::mediaOfVideo, O::text}},
        {Platform::Android, true, false, {O::file, O::media, O::mediaOfVideo, O::text, O::folder, O::app, O::clipboard}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getOptionsForPlatform(c.allowClipboard, c.isCloudChat, c.platform), c.expected);
    }
}

TEST(FilePickerOptions, Labels) {
    EXPECT_EQ(label(O::file), QStringLiteral("File"));
    EXPECT_EQ(label(O::folder), QStringLiteral("Folder"));
    EXPECT_EQ(label(O::text), QStringLiteral("Text"));
    EXPECT_EQ(label(O::clipboard), QStringLiteral("Clipboard"));
    EXPECT_EQ(label(O::media), QStringLiteral("Media"));
    EXPECT_FALSE(label(O::mediaOfVideo).isEmpty());
}

// Each call leaves one prefixed string, so a single list shows which method ran and in what order.
// Paths of one call are joined with commas: /a and /b c become "files:/a,/b c", which tells one
// call with two paths from two calls.
class RecordingList : public PendingSendList {
public:
    void addFiles(const QStringList& paths) override { added << QStringLiteral("files:") + paths.join(u','); }
    void addDirectory(const QString& folder) override { added << QStringLiteral("dir:") + folder; }
    void addMessage(const QString& text) override { added << QStringLiteral("text:") + text; }
    QStringList added;
};

// Calls done before returning, so the picker's reaction to the outcome is already recorded when
// run() comes back and no event loop is needed.
class RecordingSender : public DirectMessageSender {
public:
    void sendDirectMessage(const Device& target, const DirectMessageEntry& entry,
                           std::function<void(Status)> done) override {
        sent.push_back({target, entry});
        done(outcome);
    }
    std::vector<std::pair<Device, DirectMessageEntry>> sent;
    // A default Status counts as success; a test assigns an Error to play a refusal.
    Status outcome;
};

Device device(std::optional<QString> did, const QString& alias) {
    Device d;
    d.did = std::move(did);
    d.alias = alias;
    d.ip = QStringLiteral("10.0.0.2");
    return d;
}

class FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The listener is global and captures this fixture, so TearDown has to replace it before
        // the fixture is destroyed. The name filter keeps messages of other loggers out of the
        // exact comparisons.
        Logger::setRootListener([this](const LogRecord& record) {
            if (record.loggerName == QStringLiteral("FilePickerHelper")) events_ << record.message;
        });
        dialogs_.noPermission = [this](QWidget*) { events_ << QStringLiteral("no-permission dialog"); };
        dialogs_.toast = [this](QWidget*, const QString& text) { events_ << QStringLiteral("toast:") + text; };
    }
    void TearDown() override { Logger::setRootListener({}); }

    void run(KvoFilePicker& picker) {
        PickerServices services{list_, dialogs_, &sender_};
        picker.select(&screen_, services, self_);
    }

    QWidget screen_;
    RecordingList list_;
    RecordingSender sender_;
    PickerDialogs dialogs_;
    QStringList events_;
    Device self_ = device(QStringLiteral("sp_self"), QStringLiteral("Me"));
};

// An empty list is how the dialog reports cancelling, and it must not reach addFiles. On failure
// the dialog comes before the log line, the reverse of the folder picker below.
TEST_F(FilePickerTest, FilesChosenAreAddedCancellingAddsNothingAFailureShowsTheDialog) {
    struct Case {
        const char* what;
        Result<QStringList> dialog;
        QStringList added;
        QStringList events;
    };
    const Case cases[] = {
        {"chosen", QStringList{QStringLiteral("/a"), QStringLiteral("/b c")}, {QStringLiteral("files:/a,/b c")}, {}},
        {"cancelled", QStringList{}, {}, {}},
        {"failed", Error{QStringLiteral("denied")}, {},
         {QStringLiteral("no-permission dialog"), QStringLiteral("Failed to pick files")}},
    };
    for (const Case& c : cases) {
        list_.added.clear();
        events_.clear();
        dialogs_.openFiles = [&c](QWidget*) { return c.dialog; };
        KvoFilePicker picker(O::file);
        run(picker);
        EXPECT_EQ(list_.added, c.added) << c.what;
        EXPECT_EQ(events_, c.events) << c.what;
    }
}

TEST_F(FilePickerTest, AChosenFolderIsAddedAFailureIsLoggedBeforeTheDialog) {
    struct Case {
        const char* what;
        // Three outcomes: a folder, a success holding no folder (cancelled), and an Error. Only
        // the last may log or show a dialog.
        Result<std::optional<QString>> dialog;
        QStringList added;
        QStringList events;
    };
    const Case cases[] = {
        {"chosen", std::optional<QString>(QStringLiteral("/photos")), {QStringLiteral("dir:/photos")}, {}},
        {"cancelled", std::optional<QString>(), {}, {}},
        {"failed", Error{QStringLiteral("denied")}, {},
         {QStringLiteral("Failed to pick directory"), QStringLiteral("no-permission dialog")}},
    };
    for (const Case& c : cases) {
        list_.added.clear();
        events_.clear();
        dialogs_.pickDirectory = [&c](QWidget*) { return c.dialog; };
        KvoPanFilePicker picker(O::folder);
        run(picker);
        EXPECT_EQ(list_.added, c.added) << c.what;
        EXPECT_EQ(events_, c.events) << c.what;
    }
}

// The callback captures typed by reference, so resetting it makes the second run of the same
// picker a cancelled input. The list still holding one entry shows that the second run added
// nothing.
TEST_F(FilePickerTest, ATypedTextIsAddedAsAText) {
    std::optional<QString> typed = QStringLiteral("hello");
    dialogs_.messageInput = [&typed](QWidget*) { return typed; };
    KvoFilePicker picker(O::text);
    run(picker);
    typed.reset();
    run(picker);
    EXPECT_EQ(list_.added, QStringList{QStringLiteral("text:hello")});
}

// A target without an id and an empty clipboard both end in a toast before anything is sent. Once
// a message goes out, its outcome is logged first and then shown as a toast.
TEST_F(FilePickerTest, TheClipboardGoesToTheDeviceAsADirectMessage) {
    struct Case {
        const char* what;
        std::optional<QString> targetId;
        QString clipboard;
        Status outcome;
        size_t sent;
        QStringList events;
    };
    const Case cases[] = {
        {"sent", QStringLiteral("sp_peer"), QStringLiteral("copied"), {}, 1,
         {QStringLiteral("剪贴板同步成功！"), QStringLiteral("toast:Clipboard synced!")}},
        {"refused", QStringLiteral("sp_peer"), QStringLiteral("copied"), Error{QStringLiteral("timed out")}, 1,
         {QStringLiteral("剪贴板同步失败！"), QStringLiteral("toast:Clipboard sync failed: timed out")}},
        {"target without id", std::nullopt, QStringLiteral("copied"), {}, 0,
         {QStringLiteral("toast:The target device does not support clipboard sync")}},
        {"empty clipboard", QStringLiteral("sp_peer"), QString(), {}, 0, {QStringLiteral("toast:The clipboard is empty")}},
    };
    for (const Case& c : cases) {
        sender_.sent.clear();
        sender_.outcome = c.outcome;
        events_.clear();
        dialogs_.clipboardText = [&c] { return c.clipboard; };
        KvoDeviceFilePicker picker(O::clipboard, device(c.targetId, QStringLiteral("Peer")));
        run(picker);
        // Must stop the test on a mismatch, since sent[0] is read below.
        ASSERT_EQ(sender_.sent.size(), c.sent) << c.what;
        EXPECT_EQ(events_, c.events) << c.what;
        EXPECT_TRUE(list_.added.isEmpty()) << c.what;
        if (c.sent == 0) continue;
        const DirectMessageEntry& entry = sender_.sent[0].second;
        EXPECT_EQ(entry.messageType, DirectMessageEntry::clipboard);
        EXPECT_EQ(entry.receiverDeviceId, QStringLiteral("sp_peer"));
        EXPECT_EQ(entry.senderDeviceId, QStringLiteral("sp_self"));
        // Either form of the payload is accepted, as long as the flag matches it: with
        // base64Encoded set, "Y29waWVk" decodes to "copied".
        const QString data = entry.base64Encoded ? QString::fromUtf8(QByteArray::fromBase64(entry.data.toLatin1()))
                                                 : entry.data;
        EXPECT_EQ(data, QStringLiteral("copied"));
        EXPECT_EQ(sender_.sent[0].first.did, QStringLiteral("sp_peer"));
    }
}

// The clipboard callback returns text, so an empty clipboard can't be the reason that nothing is
// sent. The empty event list also rules out a toast or a log line from these two pickers.
TEST_F(FilePickerTest, OnlyTheDevicePickerHandlesTheClipboard) {
    dialogs_.clipboardText = [] { return QStringLiteral("copied"); };
    KvoPanFilePicker pan(O::clipboard);
    run(pan);
    KvoFilePicker plain(O::clipboard);
    run(plain);
    EXPECT_TRUE(sender_.sent.empty());
    EXPECT_TRUE(events_.isEmpty());
}

}  // namespace
}  // namespace qm
