// The chat settings screen over a real database and the real list of known devices: what it
// shows of the peer, and its clear, delete-chat and clipboard-sync actions.
#include "ui/chat/chat_setting_page.h"

#include "core/db/db_test_support.h"
#include "core/db/device_setting_dao.h"
#include "core/i18n/locale_settings.h"
#include "core/foundation/wire_enums.h"
#include "core/i18n/translations.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/settings/persistence_service.h"
#include "support/accessibility_check.h"
#include "support/file_secrets.h"
#include "support/locale_fit.h"
#include "ui/views/toast.h"


namespace qm {
namespace {

using namespace Qt::StringLiterals;

// Runs the chat settings screen for one peer, with the database and the list of known devices real
// and the dialogs and navigation replaced by callbacks. The fixture's services() builds those
// callbacks: the questions, the clearing and the navigation append a line to `calls`, whose order
// the tests compare, while the clipboard setting goes to the database and back. Tests set the
// prepared answers before clicking and adjust the services before handing them to a page. This
// peer has every detail filled in; tests that need a gap copy it and reset fields.
Device peerDevice() {
    Device d;
    d.did = QStringLiteral("sp_peer");
    d.alias = QStringLiteral("Peer");
    d.ip = QStringLiteral("10.0.0.7");
    d.port = 53317;
    d.fingerprint = QStringLiteral("FP7");
    d.version = QStringLiteral("2.0");
    d.deviceType = DeviceType::mobile;
    d.deviceModel = QStringLiteral("Pixel");
    d.allIps = QStringList{QStringLiteral("10.0.0.7"), QStringLiteral("192.168.1.7")};
    return d;
}

class ChatSettingPageTest : public test::DatabaseTest {
protected:
    // The base comes first, because the secrets file lies in the home folder it provides. The
    // device list is built last, as it works on the persistence service.
    void SetUp() override {
        DatabaseTest::SetUp();
        auto opened = PersistenceService::initialize(test::fileSecretsAt(homePath() + QStringLiteral("/secrets.json")));
        ASSERT_TRUE(opened.ok());
        persistence_ = std::move(opened).value();
        nearby_ = std::make_unique<NearbyDevicesNotifier>(*persistence_);
    }
    // Reverse order of SetUp: the device list refers to the persistence service and must go before
    // it, and both go before the base tears down.
    void TearDown() override {
        nearby_.reset();
        persistence_.reset();
        DatabaseTest::TearDown();
    }

    // A fresh set for each page. The callbacks capture the fixture, so no page may outlive the
    // test. requestClipboardSync, autoSyncClipboard and toast are not set here; without a peer to
    // ask, the page stores the switch directly.
    ChatSettingServices services() {
        ChatSettingServices s;
        s.isDeviceDidClipboardEnabled = [this](const QString& did, std::function<void(bool)> answer) {
            DeviceSettingDao(database()).getByDid(did).then(&receiver_, [answer](auto stored) {
                // A failed read, a device without a row and a stored "off" all answer false.
                answer(stored && stored.value() && stored.value()->enableClipboardSync);
            });
        };
        s.enableDeviceSyncClipboard = [this](const QString& did, bool allowed) {
            // The database answers later with its own result type, so the future returned here is
            // completed from that continuation, carrying the error over if there is one.
            auto [future, promise] = Future<Status>::make();
            DeviceSettingDao(database()).enableDeviceClipboard(did, allowed).then(&receiver_, [promise](auto stored) {
                promise.set(stored ? Status() : Status(stored.error()));
            });
            return future;
        };
        s.removeByChatDevice = [this](const Device& peer, bool deleteLocalFile) {
            // Records the choice about files as a word: "clear Peer files" when local files go
            // too, "clear Peer keep" when they stay.
            calls << QStringLiteral("clear %1 %2").arg(peer.alias, deleteLocalFile ? u"files" : u"keep");
            auto [future, promise] = Future<Status>::make();
            // Set before the future is returned, so the clearing has already succeeded when the
            // page starts to wait for it.
            promise.set(Status());
            return future;
        };
        s.removeDevice = [this](const Device& peer) { return nearby_->removeDevice(peer); };
        s.confirmDelete = [this](QWidget*, const QString& question, bool offer) {
            calls << QStringLiteral("ask %1 %2").arg(question, offer ? u"offer" : u"plain");
            return deleteAnswer;
        };
        s.confirmDeleteChat = [this](QWidget*) {
            calls << QStringLiteral("ask delete chat");
            return deleteChatAnswer;
        };
        s.closePage = [this] { calls << QStringLiteral("close"); };
        s.popToRoot = [this] { calls << QStringLiteral("root"); };
        return s;
    }

    // Tells a missing row (nullopt) from a stored "off" (false), which the callback for the page
    // does not.
    std::optional<bool> storedFlag(const QString& did) {
        const auto row = test::valueOf(test::await(DeviceSettingDao(database()).getByDid(did)));
        return row ? std::optional<bool>(row->enableClipboardSync) : std::nullopt;
    }

    // Context object for the continuations started in services().
    QObject receiver_;
    std::unique_ptr<PersistenceService> persistence_;
    std::unique_ptr<NearbyDevicesNotifier> nearby_;
    QStringList calls;
    // What the clear question answers; nullopt means it was dismissed.
    std::optional<DeleteResult> deleteAnswer;
    bool deleteChatAnswer = false;
};

TEST_F(ChatSettingPageTest, ShowsThePeersDetailsLeavingOutWhatItLacks) {
    using Lines = QList<std::pair<QString, QString>>;
    // Without id and model their two lines disappear. "All IP" stays despite the empty list and
    // shows the single address instead, so five of the seven lines remain.
    Device bare = peerDevice();
    bare.did.reset();
    bare.deviceModel.reset();
    bare.allIps = QStringList{};
    const struct Case {
        Device device;
        Lines lines;
    } cases[] = {
        {peerDevice(),
         {{u"Device ID"_s, u"sp_peer"_s}, {u"Alias"_s, u"Peer"_s}, {u"IP"_s, u"10.0.0.7"_s}, {u"All IP"_s, u"10.0.0.7,192.168.1.7"_s},
          {u"Port"_s, u"53317"_s}, {u"Device Type"_s, u"Mobile"_s}, {u"Device Model"_s, u"Pixel"_s}}},
        {bare, {{u"Alias"_s, u"Peer"_s}, {u"IP"_s, u"10.0.0.7"_s}, {u"All IP"_s, u"10.0.0.7"_s}, {u"Port"_s, u"53317"_s}, {u"Device Type"_s, u"Mobile"_s}}},
    };
    for (const Case& c : cases) {
        ChatSettingPage page(c.device, services());
        EXPECT_EQ(page.infoLines(), c.lines);
    }
    // Every type reads as a word of the window's language, never as the raw value ("desktop").
    for (const DeviceType type : {DeviceType::mobile, DeviceType::desktop, DeviceType::web, DeviceType::headless,
                                  DeviceType::unknown, DeviceType::server}) {
        Device device = peerDevice();
        device.deviceType = type;
        const ChatSettingPage page(device, services());
        const Lines shown = page.infoLines();
        const auto line = std::find_if(shown.begin(), shown.end(), [](const auto& l) { return l.first == u"Device Type"_s; });
        ASSERT_NE(line, shown.end());
        // Compared with the raw name for each type, so a type that falls through to its wire name
        // is caught.
        EXPECT_NE(line->second, enumName(type)) << enumName(type).toStdString();
        EXPECT_TRUE(line->second.front().isUpper()) << line->second.toStdString();
    }
    // The labels and the device's type in the window's language; "IP" is the same word everywhere.
    LocaleSettings::instance().setLocale(AppLocale::ar);
    const ChatSettingPage arabic(peerDevice(), services());
    // English is restored before the lines are read, yet Arabic is expected below: the page must
    // keep the wording of the locale it was built in. Restoring it here also keeps a failed
    // assertion from leaving Arabic to later tests.
    LocaleSettings::instance().setLocale(AppLocale::en);
    const Lines lines = arabic.infoLines();
    // Has to stop the test on a mismatch, since fixed positions are read next: 2 is the address, 3
    // all addresses, 5 the device type.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[2].first, u"IP"_s);
    EXPECT_EQ(lines[3], std::pair(u"كل عناوين IP"_s, u"10.0.0.7,192.168.1.7"_s));
    EXPECT_EQ(lines[5].second, u"هاتف محمول"_s);
}

TEST_F(ChatSettingPageTest, TheSwitchShowsAndStoresTheClipboardSetting) {
    // Stored as "on" beforehand, so that the switch turning on later proves the value was loaded;
    // "off" would look the same as not loaded.
    ASSERT_TRUE(test::valueOf(test::await(DeviceSettingDao(database()).enableDeviceClipboard(QStringLiteral("sp_peer"), true))));
    ChatSettingPage page(peerDevice(), services());
    EXPECT_FALSE(page.clipboardSwitch()->isChecked());  // off until loaded after the first frame
    page.resize(400, 500);
    page.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return page.clipboardSwitch()->isChecked(); }));

    page.clipboardSwitch()->click();
    EXPECT_TRUE(page.clipboardSwitch()->isChecked());  // shown only once stored
    // The click alone leaves the switch on; it follows once the database has confirmed the write.
    ASSERT_TRUE(test::processEventsUntil([&] { return !page.clipboardSyncFlag(); }));
    EXPECT_FALSE(page.clipboardSwitch()->isChecked());
    // The row is kept with the flag off. A removed row would give nullopt and fail here.
    EXPECT_EQ(storedFlag(QStringLiteral("sp_peer")), false);

    // A device without an id: the switch moves, nothing is stored.
    Device bare = peerDevice();
    bare.did.reset();
    ChatSettingPage noId(bare, services());
    noId.show();
    noId.clipboardSwitch()->click();
    EXPECT_TRUE(noId.clipboardSwitch()->isChecked());
    // The one row is that of "sp_peer" from above, so the click without an id added none.
    EXPECT_EQ(test::valueOf(test::await(DeviceSettingDao(database()).getList())).size(), 1u);
}

TEST_F(ChatSettingPageTest, TheSwitchAsksThePeerAndSaysWhatItAnsweredAndWhatIsStillOff) {
    const Strings& strings = t();
    const struct Case {
        const char* name;
        bool before;      // the setting held when the screen opens
        bool agreed;      // what the peer's side answers
        bool switchedOn;  // this device's own clipboard-sync switch
        bool after;       // the switch once answered
        QString toast;    // none when empty
        std::chrono::milliseconds shownFor;
    } cases[] = {
        {"allowed", false, true, true, true, strings.general.clipboardSyncEnabledSuccess(), kToastDuration},
        {"allowed, own switch off", false, true, false, true, strings.general.pleaseEnableClipboardSync(), kToastDuration},
        // Long enough to read, as the device list's.
        {"refused", false, false, true, false, strings.general.clipboardSyncRejected(), kLongToastDuration},
        {"ended", true, false, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::valueOf(test::await(DeviceSettingDao(database()).enableDeviceClipboard(QStringLiteral("sp_peer"), c.before))));
        ChatSettingServices s = services();
        std::vector<std::pair<QString, bool>> asked;
        std::function<void(bool)> answer;
        // Stands in for the peer: it notes the request and keeps the callback, so the test decides
        // when the answer arrives and can look at the switch before that.
        s.requestClipboardSync = [&](const Device& peer, bool enable, std::function<void(bool)> done) {
            asked.emplace_back(peer.alias, enable);
            answer = std::move(done);
        };
        s.autoSyncClipboard = [&c] { return c.switchedOn; };
        QStringList toasts;
        std::vector<std::chrono::milliseconds> shownFor;
        s.toast = [&](QWidget*, const QString& text, std::chrono::milliseconds duration) {
            toasts << text;
            shownFor.push_back(duration);
        };
        // Declared after the locals that its callbacks capture by reference, so it is destroyed
        // before them.
        ChatSettingPage page(peerDevice(), std::move(s));
        page.show();
        ASSERT_TRUE(test::processEventsUntil([&] { return page.clipboardSyncFlag() == c.before; }));
        // For cases that start "off" the wait above is met at once, before the stored value has
        // been loaded. These 50 ms give the load time to finish, so that it does not arrive in the
        // middle of the click.
        test::processEventsUntil([] { return false; }, 50);

        page.clipboardSwitch()->click();
        // The request carries the opposite of the current setting: a switch that is off asks to
        // enable, one that is on asks to end.
        ASSERT_EQ(asked, (std::vector<std::pair<QString, bool>>{{QStringLiteral("Peer"), !c.before}}));
        EXPECT_EQ(page.clipboardSwitch()->isChecked(), c.before);  // unchanged while the peer's user decides
        // Runs the page's callback directly, so its effects are checked without waiting. In the
        // "ended" case false is the wanted outcome: the switch goes off and no refusal is shown.
        answer(c.agreed);
        EXPECT_EQ(page.clipboardSwitch()->isChecked(), c.after);
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        // Without a toast there is no duration to compare.
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(shownFor, std::vector{c.shownFor});
        }
    }
}

// DeleteResult's first value is the confirmation and its second the box for local files, so {true,
// false} clears the chat and keeps the files. A dismissed question must leave nothing but itself
// in `calls`.
TEST_F(ChatSettingPageTest, ClearAsksWithTheBoxAndClosesOnlyWhenConfirmed) {
    const struct Case {
        std::optional<DeleteResult> answer;
        QStringList calls;
    } cases[] = {
        {std::nullopt, {u"ask Delete this chat? offer"_s}},
        {DeleteResult{true, false}, {u"ask Delete this chat? offer"_s, u"clear Peer keep"_s, u"close"_s}},
        {DeleteResult{true, true}, {u"ask Delete this chat? offer"_s, u"clear Peer files"_s, u"close"_s}},
    };
    for (const Case& c : cases) {
        calls.clear();
        deleteAnswer = c.answer;
        ChatSettingPage page(peerDevice(), services());
        page.clearButton()->click();
        // Waits only until enough calls have come in, since clearing may complete through the
        // event loop; the comparison that follows checks their content and order.
        test::processEventsUntil([&] { return calls.size() >= c.calls.size(); }, 30000);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(ChatSettingPageTest, DeleteChatForgetsTheDeviceOnlyWhenConfirmed) {
    // The peer has to be in the list first, otherwise its absence at the end would prove nothing.
    ASSERT_TRUE(nearby_->registerDevice(peerDevice()).ok());
    ChatSettingPage page(peerDevice(), services());

    deleteChatAnswer = false;
    page.deleteChatButton()->click();
    EXPECT_EQ(calls, QStringList{u"ask delete chat"_s});
    // A declined question leaves the peer known and the screen open.
    EXPECT_TRUE(nearby_->getByDid(QStringLiteral("sp_peer")).has_value());

    calls.clear();
    deleteChatAnswer = true;
    page.deleteChatButton()->click();
    // Leads to the first screen and not just one step back, as clearing does with "close". No
    // "clear" entry appears either: this action goes through removeDevice alone.
    EXPECT_EQ(calls, (QStringList{u"ask delete chat"_s, u"root"_s}));
    EXPECT_FALSE(nearby_->getByDid(QStringLiteral("sp_peer")).has_value());
}

TEST_F(ChatSettingPageTest, EveryActionIsAFocusableNamedControl) {
    ChatSettingPage page(peerDevice(), services());
    // The casts bring the buttons and the switch to one pointer type, which the braced list needs.
    for (const QWidget* control : {static_cast<QWidget*>(page.clearButton()),
                                   static_cast<QWidget*>(page.deleteChatButton()),
                                   static_cast<QWidget*>(page.clipboardSwitch())}) {
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus);
        EXPECT_FALSE(control->accessibleName().isEmpty());
    }
    EXPECT_EQ(page.clearButton()->accessibleName(), QStringLiteral("Clear History"));
    EXPECT_EQ(page.clipboardSwitch()->accessibleName(), QStringLiteral("Clipboard Sync"));
    // Nor is any stop of the keyboard there without a name.
    page.show();
    EXPECT_EQ(test::badlyNamedControls(&page), QStringList());
}

// No text of a peer's page is cut off in any language, at the default window and the smallest.
TEST_F(ChatSettingPageTest, EveryLocalesTextsFitTheirRoom) {
    // Passed as a factory because a page keeps the wording of the locale it was built in; a
    // finished page could not show the other languages.
    test::expectTextsFitInEveryLocale(
        {test::windowCase("peer's settings", [this] { return std::make_unique<ChatSettingPage>(peerDevice(), services()); })},
        {kDefaultWindowSize, kMinimumWindowSize});
}

}  // namespace
}  // namespace qm
