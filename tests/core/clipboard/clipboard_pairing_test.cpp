// Clipboard sync between two devices' real services over loopback: each side's server with its
// message routes, its LAN client and its clipboard sync over a database of its own. A refusal
// tells the sending user why and what to switch on; asking for sync asks the other side's user.
#include "core/clipboard/clipboard_notifier.h"
#include "core/clipboard/device_setting_notifier.h"
#include "core/clipboard/system_clipboard.h"
#include "core/db/app_database.h"
#include "core/db/db_test_support.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/message_routes.h"
#include "core/lan/multicast_service.h"
#include "core/lan/pending_send_list.h"
#include "core/net/dio_collection.h"
#include "core/net/http_server.h"
#include "support/event_loop.h"
#include "support/temp_home.h"
#include "support/test_http_server.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace qm::test {
namespace {

class PairingSendList : public PendingSendList {
public:
    void addFiles(const QStringList&) override {}
    void addDirectory(const QString&) override {}
    void addMessage(const QString&) override {}
};

class PairingClipboard : public SystemClipboard {
public:
    std::optional<QString> text() const override { return held; }
    Status setText(const QString& text) override {
        held = text;
        return {};
    }
    std::optional<QString> held;
};

// One device: its server on loopback, the routes, the LAN client and the clipboard sync, with
// the user's answers to a pairing question and the toasts it was shown.
class PairedDevice {
public:
    PairedDevice(const QString& alias, const QString& folder) : database_(AppDatabase::Options{.folder = folder}), settings_(database_) {
        self_.did = QStringLiteral("sp_") + alias.toLower();
        self_.alias = alias;
        self_.ip = QStringLiteral("127.0.0.1");
        self_.version = QStringLiteral("2.0");
        self_.fingerprint = alias.toUpper() + QStringLiteral("FP");

        MessageRouteServices routes;
        routes.handleReceiveClipboardMessage = [this](const DirectMessageEntry& entry) {
            received << QString::fromUtf8(QByteArray::fromBase64(entry.data.toLatin1()));
            return ready(Status{});
        };
        routes.isDeviceDidClipboardEnabled = [this](const std::optional<QString>& did) { return settings_.isDeviceDidClipboardEnabled(did); };
        routes.enableDeviceSyncClipboard = [this](const QString& did, bool allowed) {
            return settings_.enableDeviceSyncClipboard(did, allowed);
        };
        routes.autoSyncClipboard = [this] { return switchedOn; };
        routes.ownDevice = [this] { return self_; };
        routes.nearbyDevice = [this](const QString& did) -> std::optional<Device> {
            if (peer_ && peer_->did == did) return peer_;
            return std::nullopt;
        };
        routes.serverHttps = [] { return false; };
        routes.askPermission = [this](const QString& title, const QString&) {
            questions << title;
            return ready(userAllows);
        };
        routes_ = std::make_unique<MessageRoutes>(std::move(routes));
        auto router = std::make_shared<HttpRouter>();
        routes_->installRoutes(*router);
        HttpServerConfig config;
        config.address = QStringLiteral("127.0.0.1");
        auto started = HttpServer::start(config, router, routes_.get());
        EXPECT_TRUE(started.ok());
        if (started) server_ = std::move(started).value();
        self_.port = server_ ? server_->port() : 0;

        MulticastEnvironment env;
        env.clients = [this]() -> const DioCollection& { return clients_; };
        env.whenIdentityReady = [](QObject*, std::function<void()> fn) { fn(); };
        env.discoveryLog = [](const QString&) {};
        env.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        env.settings = [] { return SettingsState{}; };
        env.enableDeviceSyncClipboard = [this](const QString& did, bool allowed) {
            return settings_.enableDeviceSyncClipboard(did, allowed);
        };
        lan_ = std::make_unique<MulticastService>(
            env, DeviceInfoResult{*self_.did, DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("host")});

        ClipboardSyncServices sync;
        sync.system = &clipboard;
        sync.autoSyncClipboard = [this] { return switchedOn; };
        sync.ownDevice = [this] { return std::optional(self_); };
        sync.devices = [this] { return peer_ ? std::vector<Device>{*peer_} : std::vector<Device>{}; };
        sync.isDeviceDidClipboardEnabled = [this](const std::optional<QString>& did) { return settings_.isDeviceDidClipboardEnabled(did); };
        sync.syncClipboard = [this](const Device& peer, const DirectMessageEntry& message,
                                    std::function<void(Result<ClientResponse>)> done) {
            lan_->syncClipboard(peer, message, std::move(done));
        };
        sync.showToast = [this](const QString& text) { toasts << text; };
        notifier_ = std::make_unique<ClipboardNotifier>([this]() -> PendingSendList& { return sendList_; }, std::move(sync));
    }

    const Device& device() const { return self_; }
    void knows(const PairedDevice& other) { peer_ = other.device(); }

    // This user asks the peer for clipboard sync (`enable`) or ends it; true when it is on now.
    bool askPeer(bool enable) {
        std::optional<bool> agreed;
        lan_->enableClipboardSync(*peer_, self_, enable, [&agreed](bool answer) { agreed = answer; });
        EXPECT_TRUE(processEventsUntil([&agreed] { return agreed.has_value(); }, 30000));
        return agreed.value_or(false);
    }
    bool allows(const PairedDevice& other) { return await(settings_.isDeviceDidClipboardEnabled(other.device().did)); }

    // Another program copies `text`; the change goes out as the watcher would report it.
    void copies(const QString& text, bool force = false) {
        clipboard.held = text;
        notifier_->handleClipboardChangeEvent(force);
    }
    // Waits until a toast beyond the round's own count line is shown.
    QString refusal() {
        const auto refused = [this] {
            for (const QString& toast : toasts)
                if (toast.contains(peer_->alias)) return toast;
            return QString();
        };
        processEventsUntil([&] { return !refused().isEmpty(); }, 30000);
        return refused();
    }

    bool switchedOn = true;
    bool userAllows = true;
    PairingClipboard clipboard;
    QStringList questions;
    QStringList toasts;
    QStringList received;

private:
    AppDatabase database_;
    DeviceSettingNotifier settings_;
    Device self_;
    std::optional<Device> peer_;
    DioCollection clients_ = buildDioCollection(sharedTestIdentity(), CurlEngine::create(QStringLiteral("t")), {}, {});
    std::unique_ptr<MessageRoutes> routes_;
    std::unique_ptr<HttpServer> server_;
    std::unique_ptr<MulticastService> lan_;
    PairingSendList sendList_;
    std::unique_ptr<ClipboardNotifier> notifier_;
};

class ClipboardPairingTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        for (const char* name : {"/alice", "/bob"}) ASSERT_TRUE(QDir().mkpath(homePath() + QString::fromLatin1(name)));
        alice = std::make_unique<PairedDevice>(QStringLiteral("Alice"), homePath() + QStringLiteral("/alice"));
        bob = std::make_unique<PairedDevice>(QStringLiteral("Bob"), homePath() + QStringLiteral("/bob"));
        alice->knows(*bob);
        bob->knows(*alice);
    }
    void TearDown() override {
        alice.reset();
        bob.reset();
        TempHome::TearDown();
    }

    std::unique_ptr<PairedDevice> alice;
    std::unique_ptr<PairedDevice> bob;
};

TEST_F(ClipboardPairingTest, ARefusalSaysWhatToSwitchAndAskingForSyncAsksTheOtherUser) {
    const Strings& strings = t();
    const QString bobName = isolateValue(QStringLiteral("Bob"));

    // Both switches on, not paired: Bob refuses a text sent to every device, and Alice is told to ask him.
    alice->copies(QStringLiteral("first"), true);
    EXPECT_EQ(alice->refusal(), strings.clipboardSync.notAllowedThere(bobName, strings.general.requestClipboardSync()));
    EXPECT_TRUE(bob->received.isEmpty());
    EXPECT_TRUE(bob->questions.isEmpty());  // a text never asks

    // Asking for sync asks Bob's user; refused, neither side syncs.
    bob->userAllows = false;
    EXPECT_FALSE(alice->askPeer(true));
    ASSERT_EQ(bob->questions.size(), 1);
    EXPECT_TRUE(bob->questions[0].startsWith(QStringLiteral("Alice"))) << bob->questions[0].toStdString();
    EXPECT_FALSE(alice->allows(*bob));
    EXPECT_FALSE(bob->allows(*alice));
    // Allowed: both sides hold it.
    bob->userAllows = true;
    EXPECT_TRUE(alice->askPeer(true));
    EXPECT_EQ(bob->questions.size(), 2);
    EXPECT_TRUE(alice->allows(*bob));
    EXPECT_TRUE(bob->allows(*alice));

    // Paired, but Bob's own switch is off: Alice is told which switch.
    bob->switchedOn = false;
    alice->toasts.clear();
    alice->copies(QStringLiteral("second"));
    EXPECT_EQ(alice->refusal(), strings.clipboardSync.switchedOffThere(bobName, strings.general.allowAutoSyncClipboard()));
    EXPECT_TRUE(bob->received.isEmpty());

    // With both switched on the text arrives, and nothing is said of a refusal.
    bob->switchedOn = true;
    alice->toasts.clear();
    alice->copies(QStringLiteral("third"));
    ASSERT_TRUE(processEventsUntil([this] { return !bob->received.isEmpty(); }, 30000));
    EXPECT_EQ(bob->received, QStringList{QStringLiteral("third")});
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(alice->toasts.size(), 1);  // the round's own line only

    // Ending it from Bob's side: Alice is told, without a question, and refuses his texts.
    EXPECT_FALSE(bob->askPeer(false));
    EXPECT_EQ(alice->questions.size(), 0);
    EXPECT_FALSE(alice->allows(*bob));
    EXPECT_FALSE(bob->allows(*alice));
}

}  // namespace
}  // namespace qm::test
