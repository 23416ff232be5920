/*
 * Drives the LAN message routes over a real loopback server and checks both the answer a peer gets
 * and the side effects behind it. The fixture gives MessageRoutes callbacks that write into its
 * own vectors and read its own switches, so a test sets the switches, posts a body and then looks
 * at what was recorded. post() runs the event loop until the reply is in, which is why the vectors
 * can be read as soon as it returns. Recorders keep growing within a test, so the case loops clear
 * what they count per case. The server can be swapped between HTTP and HTTPS while the routes
 * object and the client stay the same.
 */
#include "core/account/user_provider.h"
#include "core/lan/cloud_record_stores.h"
#include "core/lan/connect_dto.h"
#include "core/lan/conversation_key.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/message_routes.h"
#include "core/net/dio_collection.h"
#include "core/net/http_server.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <map>

namespace qm {
namespace {

// Starts signed out, so storing through FakeMessages has to be switched on by a test setting
// signedIn. The fixed id 42 lets a test see that the stored message was filed under this user.
class FakeUser : public UserProvider {
public:
    bool isLogined() const override { return signedIn; }
    qint64 getUserId() const override { return 42; }
    bool signedIn = false;
};

// Records the arguments of a save and reports success through a future that is already complete,
// so storing adds no waiting and no failure of its own to a test.
class FakeMessages : public ImMsgProvider {
public:
    Future<Status> saveMsg(qint64 userId, const CloudMsgData& message, bool first, int status) override {
        saved.push_back({userId, message, first, status});
        return ready(Status{});
    }
    // The field order must match the braces in saveMsg, since the record is built positionally.
    struct Saved {
        qint64 userId;
        CloudMsgData message;
        bool first;
        int status;
    };
    std::vector<Saved> saved;
};

// The routes on a real server on loopback, with the clipboard, conversation and pairing sides
// recorded by fakes.
class MessageRoutesTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture and read its fields when they are called, not when they
    // are set up. A test may therefore change allowedDids, syncSwitch, userAllows or nearbyDevices
    // between two posts and the same routes object follows.
    void SetUp() override {
        MessageRouteServices services;
        services.copyToClipboard = [this](const QString& text, bool keepWatching) {
            copied.emplace_back(text, keepWatching);
            return ready(true);
        };
        services.handleReceiveClipboardMessage = [this](const DirectMessageEntry& entry) {
            clipboardEntries.push_back(entry);
            return ready(Status{});
        };
        services.addDirectMessage = [this](const DirectMessageEntry& entry) {
            directMessages.push_back(entry);
            return ready(Status{});
        };
        // A missing device id counts as not paired; the test on did comes first because
        // dereferencing an empty optional is not allowed.
        services.isDeviceDidClipboardEnabled = [this](const std::optional<QString>& did) {
            return ready(did && allowedDids.contains(*did));
        };
        services.enableDeviceSyncClipboard = [this](const QString& did, bool allowed) {
            pairings.emplace_back(did, allowed);
            return ready(Status{});
        };
        services.autoSyncClipboard = [this] { return syncSwitch; };
        services.registerDevice = [this](const Device& device) {
            registered.push_back(device);
            return Status{};
        };
        // This identity is what a connect answer carries back, and its did is the receiver named
        // in message().
        services.ownDevice = [] {
            Device own;
            own.did = QStringLiteral("sp_me");
            own.ip = QStringLiteral("127.0.0.1");
            own.version = QStringLiteral("2.0");
            own.port = 53317;
            own.fingerprint = QStringLiteral("MYFP");
            own.alias = QStringLiteral("Me");
            return own;
        };
        // The question is recorded before it is answered, so a test can tell "asked and refused"
        // from "never asked".
        services.askPermission = [this](const QString& title, const QString& text) {
            questions.emplace_back(title, text);
            return ready(userAllows);
        };
        // The sender check rests on this lookup: no entry under the id means the device named in a
        // body is not registered.
        services.nearbyDevice = [this](const QString& did) -> std::optional<Device> {
            const auto found = nearbyDevices.find(did);
            if (found == nearbyDevices.end()) return std::nullopt;
            return found->second;
        };
        // Answers from the flag that startServer updates, so routes built once still learn that
        // the server behind them changed to TLS.
        services.serverHttps = [this] { return https; };
        // Both are plain pointers to fixture members. They are declared ahead of routes, so they
        // are destroyed after it.
        services.user = &user;
        services.messages = &messages;
        routes = std::make_unique<MessageRoutes>(std::move(services));
        // The peer the messages name, registered at the address the test's requests come from.
        Device peer;
        // The id equals the sender that message() writes and the address equals the one post()
        // connects from, so a default message passes the sender check unless a test replaces this
        // entry.
        peer.did = QStringLiteral("sp_peer");
        peer.ip = QStringLiteral("127.0.0.1");
        peer.fingerprint = test::sharedTestIdentity().certificateHash;
        nearbyDevices[QStringLiteral("sp_peer")] = peer;
        // Comes last because it installs the routes object built above.
        startServer(false);
    }

    // Replaces the running server. A fresh router is filled from the same routes object, and the
    // https flag moves along with the configuration because both the URL scheme in post() and the
    // serverHttps callback depend on it.
    void startServer(bool withTls) {
        auto router = std::make_shared<HttpRouter>();
        routes->installRoutes(*router);
        HttpServerConfig config;
        config.address = QStringLiteral("127.0.0.1");
        if (withTls) {
            // The server uses the same shared identity as the client in dio. Asking for a client
            // certificate is what gives the routes something to hold against a registered
            // fingerprint.
            const StoredSecurityContext& identity = test::sharedTestIdentity();
            config.tls = TlsIdentityPem{identity.privateKey.toUtf8(), identity.certificate.toUtf8()};
            config.requestClientCertificate = true;
        }
        https = withTls;
        // The old server goes down before the next one starts, so two servers never share the
        // routes object.
        server.reset();
        auto started = HttpServer::start(config, router, routes.get());
        ASSERT_TRUE(started.ok()) << started.error().message.toStdString();
        server = std::move(started).value();
    }

    // Sends one JSON body to the route named by the last part of the path and waits for the
    // answer. Scheme and port are taken from the current server at each call, so a restart through
    // startServer needs no change in the caller.
    ClientResponse post(const char* route, const QByteArray& body) {
        const QString url = QStringLiteral("%1://127.0.0.1:%2/api/parcelnet/v2/%3")
                                .arg(https ? QStringLiteral("https") : QStringLiteral("http"))
                                .arg(server->port())
                                .arg(QString::fromLatin1(route));
        // Empty means no result yet; the callback fills it and that ends the wait below.
        std::optional<ClientResponse> response;
        dio.messageClient->send(ClientRequest::post(url, body, "application/json"), routes.get(), [&](const ClientResult& result) {
            const ClientResponse* any = result.anyResponse();
            // A result without any response still fills the optional with a default value, so the
            // wait ends and the status check in the test reports the failure.
            response = any ? *any : ClientResponse{};
        });
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(test::processEventsUntil([&] { return response.has_value(); }));
        return response.value_or(ClientResponse{});
    }

    // Builds the body a peer would send, from sp_peer to sp_me. The status of -1 is a value the
    // receiver must not adopt: the text test expects 1 in the recorded message.
    static QByteArray message(int type, const QString& data = QStringLiteral("hello"), bool withStatus = true) {
        DirectMessageEntry entry;
        entry.id = QStringLiteral("m1");
        entry.messageType = type;
        entry.data = data;
        entry.senderAlias = QStringLiteral("Peer");
        entry.senderDeviceId = QStringLiteral("sp_peer");
        entry.receiverDeviceId = QStringLiteral("sp_me");
        entry.status = -1;
        entry.timestamp = QDateTime::currentDateTime();
        OrderedJson json = entry.toJson();
        // The key is removed after serialising, since the entry type itself writes it. The result
        // is well-formed JSON that lacks a required field.
        if (!withStatus) json.erase("status");
        return jsonBytes(json);
    }

    // A body that does not parse yields a null value, which differs from the empty object, so a
    // comparison with OrderedJson::object() also proves that the reply was real JSON.
    static OrderedJson json(const ClientResponse& response) {
        const Result<OrderedJson> parsed = parseJsonObject(response.body);
        return parsed ? *parsed : OrderedJson();
    }

    // The client presents the shared test identity, so over HTTPS the hash of that identity is the
    // fingerprint a registered peer needs.
    DioCollection dio = buildDioCollection(test::sharedTestIdentity(), CurlEngine::create(QStringLiteral("t")), {}, {});
    FakeUser user;
    FakeMessages messages;
    // Declared ahead of server, which is started with routes.get(), so the server is destroyed
    // before the routes it points to.
    std::unique_ptr<MessageRoutes> routes;
    std::unique_ptr<HttpServer> server;
    std::vector<std::pair<QString, bool>> copied;
    std::vector<DirectMessageEntry> clipboardEntries;
    std::vector<DirectMessageEntry> directMessages;
    std::vector<std::pair<QString, bool>> pairings;
    std::vector<Device> registered;
    std::vector<std::pair<QString, QString>> questions;
    QSet<QString> allowedDids;
    std::map<QString, Device> nearbyDevices;
    // Describes the running server and is written in startServer alone; changing it elsewhere
    // would make post() use the wrong scheme.
    bool https = false;
    bool syncSwitch = true;
    bool userAllows = true;
};

// Runs the same text signed out and then signed in. Copying and recording happen both times, while
// saving to the message store happens in the second pass only.
TEST_F(MessageRoutesTest, TextMessageIsCopiedStoredAndRecordedWhenSignedIn) {
    for (const bool signedIn : {false, true}) {
        user.signedIn = signedIn;
        directMessages.clear();
        messages.saved.clear();
        const ClientResponse response = post("direct-message", message(DirectMessageEntry::text));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(json(response), OrderedJson::object());
        ASSERT_EQ(directMessages.size(), 1u);
        EXPECT_EQ(directMessages[0].status, 1);  // taken as delivered whatever the sender wrote
        EXPECT_EQ(messages.saved.size(), signedIn ? 1u : 0u);
    }
    // copied is not cleared between the passes, so it holds one entry for each. The false is the
    // keepWatching argument.
    EXPECT_EQ(copied, (std::vector<std::pair<QString, bool>>{{QStringLiteral("hello"), false}, {QStringLiteral("hello"), false}}));
    // The store was cleared at the start of the signed-in pass, so entry 0 belongs to that pass.
    const FakeMessages::Saved& saved = messages.saved.at(0);
    EXPECT_EQ(saved.userId, 42);
    EXPECT_TRUE(saved.first);
    EXPECT_EQ(saved.status, 1);
    EXPECT_EQ(saved.message.msgType, 0);
    EXPECT_EQ(saved.message.sourceType, 1);
    EXPECT_EQ(saved.message.msgData, QStringLiteral("hello"));
    EXPECT_EQ(saved.message.senderDeviceId, QStringLiteral("sp_peer"));
    EXPECT_EQ(saved.message.receiverDeviceId, QStringLiteral("sp_me"));
    // The key must come from the same function the conversation side uses, with sender and
    // receiver in this order.
    EXPECT_EQ(saved.message.chatSearchKey, generateConversationKey(QStringLiteral("sp_peer"), QStringLiteral("sp_me")));
    EXPECT_TRUE(clipboardEntries.empty());
}

// Shows how the two routes differ: a clipboard entry sent as a direct message is applied even with
// the switch off and no pairing, whereas sync-clipboard refuses it in both situations.
TEST_F(MessageRoutesTest, ClipboardTextOnTheMessageRouteSkipsPairingAndSwitch) {
    syncSwitch = false;  // and the peer is not paired
    EXPECT_EQ(post("direct-message", message(DirectMessageEntry::clipboard)).status, 200);
    EXPECT_EQ(clipboardEntries.size(), 1u);
    EXPECT_TRUE(directMessages.empty());
    // The recorders are not cleared here, so the unchanged count of 1 shows that type 7 added
    // nothing although it was answered with 200.
    EXPECT_EQ(post("direct-message", message(7)).status, 200);  // another kind: nothing done
    EXPECT_EQ(clipboardEntries.size(), 1u);
    EXPECT_TRUE(directMessages.empty());
}

// The sender check passes throughout, thanks to the peer registered in SetUp, so pairing, switch
// and message type alone decide the outcome.
TEST_F(MessageRoutesTest, ClipboardPushIsTakenOnlyFromPairedPeersWithTheSwitchOn) {
    // The row with both conditions missing fixes the order of the checks: pairing is judged first,
    // giving 201 and not 203. The last row shows that a text on this route is answered like a
    // success but applied nowhere. A null message stands for an empty object as the answer.
    const struct {
        const char* name;
        int type;
        bool paired;
        bool switchOn;
        int status;
        const char* message;
        bool applied;
    } cases[] = {
        {"unpaired", DirectMessageEntry::clipboard, false, true, 201, "接收到剪贴板信息，被对方设备拒收", false},
        {"unpaired, switch off", DirectMessageEntry::clipboard, false, false, 201, "接收到剪贴板信息，被对方设备拒收", false},
        {"switch off", DirectMessageEntry::clipboard, true, false, 203, "对方设备未开启剪贴板同步功能，被对方设备拒收", false},
        {"paired and on", DirectMessageEntry::clipboard, true, true, 200, nullptr, true},
        {"a text message", DirectMessageEntry::text, true, true, 200, nullptr, false},
    };
    for (const auto& c : cases) {
        clipboardEntries.clear();
        allowedDids = c.paired ? QSet<QString>{QStringLiteral("sp_peer")} : QSet<QString>{};
        syncSwitch = c.switchOn;
        const ClientResponse response = post("sync-clipboard", message(c.type));
        EXPECT_EQ(response.status, c.status) << c.name;
        const OrderedJson expected = c.message ? OrderedJson{{"message", c.message}} : OrderedJson::object();
        EXPECT_EQ(json(response), expected) << c.name;
        EXPECT_EQ(clipboardEntries.size(), c.applied ? 1u : 0u) << c.name;
    }
    // Accepted pushes go through handleReceiveClipboardMessage, so neither the direct copy nor the
    // conversation may see them.
    EXPECT_TRUE(copied.empty());
    EXPECT_TRUE(directMessages.empty());
}

// Covers broken JSON, wrong top-level types, missing keys, wrong value types and numbers out of
// range. A body must be read completely before any side effect, or a half-valid one would leave
// traces.
TEST_F(MessageRoutesTest, MalformedBodiesGetTheGenericErrorAndNothingIsDone) {
    const QByteArray noStatus = message(DirectMessageEntry::text, QStringLiteral("x"), false);
    // Numbers that only a cut-down reading would make a clipboard text (2) or a port.
    const QByteArray wrappedType = message(DirectMessageEntry::clipboard).replace(R"("messageType":2)", R"("messageType":4294967298)");
    // 4294967298 is 2^32 + 2, so keeping its low 32 bits would give 2, the clipboard type.
    // 18446744073709551615 is 2^64 - 1 and fits no signed 64-bit integer. The three-byte body is
    // given its length because it ends in a zero byte, which would otherwise be lost.
    const struct {
        const char* route;
        QByteArray body;
    } cases[] = {
        {"direct-message", noStatus},
        {"direct-message", "not json"},
        {"direct-message", R"([1,2])"},
        {"direct-message", R"({"status":0})"},
        {"direct-message", wrappedType},
        {"sync-clipboard", wrappedType},
        {"connect", R"({"device":{"ip":"10.0.0.9","version":"2.0","port":18446744073709551615,"https":false,"fingerprint":"F","alias":"A","deviceType":"desktop"},"connectionType":"input"})"},
        {"sync-clipboard", noStatus},
        {"sync-clipboard", QByteArray("\xff\xfe\x00", 3)},
        {"connect", R"({"device":{}})"},
        {"connect", ""},
        {"request-clipboard-setting", R"({"alias":"A","did":"d"})"},
        {"request-clipboard-setting", R"({"alias":"A","did":5,"clipboardEnabled":true})"},
        {"request-clipboard-setting", R"({"alias":"A","did":"d","clipboardEnabled":"yes"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(post(c.route, c.body).status, 500) << c.route << " " << c.body.toStdString();
    // Nothing is cleared inside the loop, so these checks catch a side effect from any of the
    // cases above.
    EXPECT_TRUE(copied.empty());
    EXPECT_TRUE(directMessages.empty());
    EXPECT_TRUE(clipboardEntries.empty());
    EXPECT_TRUE(registered.empty());
    EXPECT_TRUE(pairings.empty());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(post("is-connect", "").status, 200);  // the server goes on serving
}

// Any host may post to these routes before any sender check: each takes no more than its record
// can need and leaves a larger body unread and undecoded.
TEST_F(MessageRoutesTest, BodiesLargerThanTheirRouteNeedsAreRefused) {
    // Without the pairing, the long clipboard text would be refused with 201 and its size would
    // not be what the case tests.
    allowedDids = {QStringLiteral("sp_peer")};
    // The longest text a message carries, in its longest JSON form: every byte a six-character escape.
    const QString longestText(10240, QChar(0x01));
    // 700 * 1024 = 716800 bytes become 955736 base64 characters, which leaves room for the other
    // fields below 1 MiB (1048576).
    const QString clipboardText = QString::fromLatin1(QByteArray(700 * 1024, 'c').toBase64());
    // Valid JSON on purpose, so the refusal can come from its size and not from its syntax.
    const QByteArray sixtyMegabytes = QByteArray(R"({"pad":")") + QByteArray(60 * 1000 * 1000, 'p') + R"("})";
    Device caller;
    caller.did = QStringLiteral("sp_peer");
    caller.ip = QStringLiteral("127.0.0.1");
    caller.version = QStringLiteral("2.0");
    caller.port = 4000;
    caller.fingerprint = QStringLiteral("PEERFP");
    caller.alias = QString(65 * 1024, u'a');  // a device record that passes every other check
    // Sizes sit close to the limits. The longest text takes 10240 * 6 = 61440 bytes once escaped
    // and passes, while 70 * 1024 = 71680 plain letters do not. The 1 MiB clipboard text and the
    // 64 KiB alias reach the limit by themselves, so the surrounding keys push them over it.
    const struct {
        const char* name;
        const char* route;
        QByteArray body;
        int status;
    } cases[] = {
        {"the longest text", "direct-message", message(DirectMessageEntry::text, longestText), 200},
        {"a text past it", "direct-message", message(DirectMessageEntry::text, QString(70 * 1024, u'a')), 413},
        {"60 MB of JSON", "direct-message", sixtyMegabytes, 413},
        {"a long clipboard text", "sync-clipboard", message(DirectMessageEntry::clipboard, clipboardText), 200},
        {"a clipboard text past 1 MiB", "sync-clipboard", message(DirectMessageEntry::clipboard, QString(1024 * 1024, u'c')), 413},
        {"60 MB of JSON", "sync-clipboard", sixtyMegabytes, 413},
        {"a device record past 64 KiB", "connect", jsonBytes(ConnectDto{caller, ConnectionType::input}.toJson()), 413},
        {"60 MB of JSON", "connect", sixtyMegabytes, 413},
        {"a pairing request past 64 KiB", "request-clipboard-setting",
         jsonBytes(OrderedJson{{"alias", std::string(64 * 1024, 'a')}, {"did", "sp_peer"}, {"clipboardEnabled", false}}), 413},
        {"60 MB of JSON", "request-clipboard-setting", sixtyMegabytes, 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + ", " + c.name);
        directMessages.clear();
        clipboardEntries.clear();
        registered.clear();
        pairings.clear();
        const ClientResponse response = post(c.route, c.body);
        EXPECT_EQ(response.status, c.status);
        if (c.status == 413) {
            EXPECT_EQ(json(response), (OrderedJson{{"message", "Request body too large"}}));
        }
        // Adding up the four recorders catches an effect on the wrong side too: an accepted body
        // leaves exactly one record, a refused one leaves none.
        const std::size_t done = directMessages.size() + clipboardEntries.size() + registered.size() + pairings.size();
        EXPECT_EQ(done, c.status == 200 ? 1u : 0u);
        if (c.status == 200 && !directMessages.empty()) {
            // Checks that the escapes decode back to the original text. Comparing inside
            // EXPECT_TRUE keeps a failure from printing ten thousand control characters.
            EXPECT_TRUE(directMessages[0].data == longestText);
        }
    }
}

// connect is how a device becomes known, so it needs no earlier registration. The record is kept
// as sent, including an address other than the caller's, and the reply returns this device's own
// record with the connection type of the request.
TEST_F(MessageRoutesTest, ConnectRegistersTheCallerAsItDescribesItself) {
    Device caller;
    caller.did = QStringLiteral("sp_peer");
    caller.ip = QStringLiteral("10.77.0.99");  // not the address the request comes from
    caller.version = QStringLiteral("2.0");
    caller.port = 4000;
    caller.fingerprint = QStringLiteral("PEERFP");
    caller.alias = QStringLiteral("Peer");
    const ClientResponse response = post("connect", jsonBytes(ConnectDto{caller, ConnectionType::qrScan}.toJson()));
    EXPECT_EQ(response.status, 200);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0], caller);
    const ConnectDto answer = ConnectDto::fromJson(json(response)).value();
    EXPECT_EQ(answer.connectionType, ConnectionType::qrScan);
    EXPECT_EQ(answer.device.did, QStringLiteral("sp_me"));
}

// The body plays no part in this route: empty, unparsable and valid JSON all get the same answer.
TEST_F(MessageRoutesTest, IsConnectAnswersAnyPost) {
    for (const QByteArray& body : {QByteArray(), QByteArray("garbage"), QByteArray(R"({"x":1})")}) {
        const ClientResponse response = post("is-connect", body);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(json(response), (OrderedJson{{"is-connect", true}}));
    }
}

// Enabling needs the user's consent, disabling does not. The choice is stored in each case, so a
// refusal is written down as false and not just dropped.
TEST_F(MessageRoutesTest, PairingRequestAsksOnlyToEnableAndStoresTheChoice) {
    const struct {
        const char* name;
        bool enable;
        bool userAllows;
        bool allowed;
        bool asked;
    } cases[] = {
        {"enable, allowed", true, true, true, true},
        {"enable, refused", true, false, false, true},
        {"disable", false, true, false, false},
    };
    for (const auto& c : cases) {
        pairings.clear();
        questions.clear();
        // Stays true in the disable row, so the false expected there comes from the request and
        // not from the user.
        userAllows = c.userAllows;
        const OrderedJson body{{"alias", "Peer"}, {"did", "sp_peer"}, {"clipboardEnabled", c.enable}};
        const ClientResponse response = post("request-clipboard-setting", jsonBytes(body));
        EXPECT_EQ(response.status, 200) << c.name;
        EXPECT_EQ(json(response), (OrderedJson{{"allowed", c.allowed}})) << c.name;
        // Comparing the whole vector also proves that one request stores exactly one choice.
        EXPECT_EQ(pairings, (std::vector<std::pair<QString, bool>>{{QStringLiteral("sp_peer"), c.allowed}})) << c.name;
        if (c.asked) {
            EXPECT_EQ(questions, (std::vector<std::pair<QString, QString>>{
                                     {QStringLiteral("Peer asks to sync the clipboard automatically"), QStringLiteral("Once allowed, the two clipboards stay in sync automatically")}}))
                << c.name;
        } else {
            EXPECT_TRUE(questions.empty()) << c.name;
        }
    }
}

// One rule for every route whose body names its sender: a device's text, clipboard text or
// pairing request is taken only from the address it is registered at and, over HTTPS, with its
// certificate. Anything else reaches neither the clipboard nor the device's conversation.
TEST_F(MessageRoutesTest, EveryRouteThatNamesASenderTakesItOnlyFromThatDevice) {
    // The peer is paired and the sync switch is on, so a clipboard refusal below can only come
    // from the sender check.
    allowedDids = {QStringLiteral("sp_peer")};
    const QString ownFingerprint = test::sharedTestIdentity().certificateHash;  // what the test client presents
    // Over plain HTTP there is no certificate, so the fingerprint "ANY" does not matter and the
    // address decides, either as the main one or as one in the list. Over HTTPS the right address
    // is not enough: a different or an empty fingerprint is refused, and one in lower case must
    // still match.
    const struct {
        const char* name;
        bool withTls;
        std::optional<QString> registeredIp;  // none: nothing registered under the id
        QStringList otherIps;
        QString fingerprint;
        bool taken;
    } cases[] = {
        {"registered at the address", false, QStringLiteral("127.0.0.1"), {}, QStringLiteral("ANY"), true},
        {"one of its addresses", false, QStringLiteral("10.0.0.5"), {QStringLiteral("10.0.0.5"), QStringLiteral("127.0.0.1")}, QStringLiteral("ANY"), true},
        {"another address", false, QStringLiteral("10.0.0.5"), {QStringLiteral("10.0.0.5")}, QStringLiteral("ANY"), false},
        {"not registered", false, std::nullopt, {}, QString(), false},
        {"https, its certificate", true, QStringLiteral("127.0.0.1"), {}, ownFingerprint.toLower(), true},
        {"https, another certificate", true, QStringLiteral("127.0.0.1"), {}, QString(64, u'A'), false},
        {"https, no fingerprint known", true, QStringLiteral("127.0.0.1"), {}, QString(), false},
    };
    const OrderedJson clipboardRefused{{"message", "接收到剪贴板信息，被对方设备拒收"}};
    const OrderedJson textRefused{{"message", "No permission"}};
    // A clipboard refusal has the same status and text as the one for an unpaired device, while a
    // text gets 403. refusedBody is a reference, so the two objects above must outlive this table.
    const struct {
        const char* route;
        int type;
        int refusedStatus;
        const OrderedJson& refusedBody;
    } routes[] = {
        {"direct-message", DirectMessageEntry::text, 403, textRefused},
        {"direct-message", DirectMessageEntry::clipboard, 201, clipboardRefused},
        {"sync-clipboard", DirectMessageEntry::clipboard, 201, clipboardRefused},
    };
    for (const auto& c : cases) {
        // The plain cases come first, so the server is restarted once, at the first HTTPS row.
        if (c.withTls != https) startServer(c.withTls);
        nearbyDevices.clear();
        if (c.registeredIp) {
            Device peer;
            peer.did = QStringLiteral("sp_peer");
            peer.ip = *c.registeredIp;
            // Left unset when the row lists no other addresses, so that the main address alone has
            // to match.
            if (!c.otherIps.isEmpty()) peer.allIps = c.otherIps;
            peer.https = c.withTls;
            peer.fingerprint = c.fingerprint;
            nearbyDevices[QStringLiteral("sp_peer")] = peer;
        }
        copied.clear();
        directMessages.clear();
        messages.saved.clear();
        clipboardEntries.clear();
        pairings.clear();
        questions.clear();
        // Signed in, so that an empty message store means the text was refused and not merely that
        // nobody was logged in.
        user.signedIn = true;
        for (const auto& r : routes) {
            const ClientResponse response = post(r.route, message(r.type));
            EXPECT_EQ(response.status, c.taken ? 200 : r.refusedStatus) << c.name << " " << r.route << " " << r.type;
            EXPECT_EQ(json(response), c.taken ? OrderedJson::object() : r.refusedBody) << c.name << " " << r.route << " " << r.type;
        }
        // Three messages were posted: one text, giving one copy, one conversation entry and one
        // saved message, and two clipboard entries over two routes, giving two clipboard records.
        EXPECT_EQ(copied.size(), c.taken ? 1u : 0u) << c.name;  // the system clipboard
        EXPECT_EQ(directMessages.size(), c.taken ? 1u : 0u) << c.name;
        EXPECT_EQ(messages.saved.size(), c.taken ? 1u : 0u) << c.name;
        EXPECT_EQ(clipboardEntries.size(), c.taken ? 2u : 0u) << c.name;
        // A pairing request that is not the named device's changes nothing and asks nobody.
        for (const bool enable : {true, false}) {
            const OrderedJson body{{"alias", "Peer"}, {"did", "sp_peer"}, {"clipboardEnabled", enable}};
            const ClientResponse response = post("request-clipboard-setting", jsonBytes(body));
            EXPECT_EQ(response.status, 200) << c.name;
            // The refusal is not an error status here; the sender just reads allowed as false.
            // userAllows keeps its default of true, so a genuine enable request is granted.
            EXPECT_EQ(json(response), (OrderedJson{{"allowed", c.taken && enable}})) << c.name;
        }
        // For a genuine sender both requests are stored, but only enabling asks the user, hence
        // two pairings and one question.
        EXPECT_EQ(pairings.size(), c.taken ? 2u : 0u) << c.name;
        EXPECT_EQ(questions.size(), c.taken ? 1u : 0u) << c.name;
    }
}

}  // namespace
}  // namespace qm
