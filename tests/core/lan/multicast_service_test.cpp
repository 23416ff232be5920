/*
 * Runs a real MulticastService against loopback HTTP servers and checks what it sends, logs and
 * reports. The service sees its surroundings through lambdas over the fixture's fields: a test
 * sets fields such as the running server, calls a client operation or hands in a datagram, pumps
 * the event loop until the answer arrives, then reads the recorded logs, registrations and socket
 * requests. Datagram tests start the listener first, and a test with its own budget replaces the
 * service before that. Two tests do without the fixture and check the choice of addresses and the
 * per-source limit as plain calculations.
 */
#include "core/lan/direct_message_entry.h"
#include "core/lan/discovery_budget.h"
#include "core/lan/lan_logs.h"
#include "core/lan/multicast_service.h"
#include "core/lan/source_rate_limit.h"
#include "core/lan/target_address.h"
#include "support/event_loop.h"
#include "support/hostile_http_server.h"
#include "support/qt_print.h"
#include "support/test_http_server.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace qm {
namespace {

using test::TestHttpServer;

// A service whose peers are loopback test servers. No socket set is ever made: announcements and
// datagram answers are counted, not sent.
class MulticastServiceTest : public ::testing::Test {
protected:
    // By the time this body runs all fields are constructed, those declared further down too, so
    // the lambdas made here never capture a field that does not exist yet.
    MulticastServiceTest() { makeService({}); }

    // Builds the service anew and drops the previous one, while the recorded fields keep their
    // contents. The lambdas read the fields when they are called, so a test may change `server`,
    // `failRegistration` or `identityReady` after construction and the service sees the new value
    // at its next question.
    void makeService(DiscoveryBudget::Limits budget) {
        MulticastEnvironment env;
        env.budget = budget;
        // A device counts as known by its fingerprint alone; address, alias and did play no part.
        env.knownDevice = [this](const Device& device) { return knownFingerprints.contains(device.fingerprint); };
        env.settings = [this] { return settings; };
        env.alias = [] { return QStringLiteral("Me"); };
        env.fingerprint = [] { return QStringLiteral("MYFP"); };
        env.runningServer = [this] { return server; };
        env.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        // The return type is spelled out because deduction would drop the reference and return a
        // copy of the collection instead of the fixture's own.
        env.clients = [this]() -> const DioCollection& { return dio; };
        // Runs the operation at once, or parks it until a test runs it by hand. Setting
        // `identityReady` later does not by itself start what is parked. The context object is
        // ignored.
        env.whenIdentityReady = [this](QObject*, std::function<void()> fn) {
            if (identityReady) fn();
            else waitingForIdentity.push_back(std::move(fn));
        };
        env.discoveryLog = [this](const QString& line) { logs.append(line); };
        env.registerDevice = [this](const Device& device) -> Status {
            // A failing registration returns before the device is recorded, so `registered` holds
            // successes alone.
            if (failRegistration) return Error{QStringLiteral("disk full")};
            registered.push_back(device);
            return {};
        };
        env.peerGone = [this](const Device& device) { gone.push_back(device); };
        // Notes the choice in call order and returns a future that is already fulfilled, so
        // storing never adds a wait of its own.
        env.enableDeviceSyncClipboard = [this](const QString& did, bool allowed) {
            stored.emplace_back(did, allowed);
            auto [future, promise] = Future<Status>::make();
            promise.set(Status{});
            return future;
        };
        // Notes which group and port were asked for and returns an empty set. The port is nullopt
        // when the set serves an announcement or a datagram answer, which is how tests tell these
        // requests apart.
        env.sockets = [this](const QHostAddress& group, std::optional<quint16> port) {
            socketRequests.emplace_back(group.toString(), port);
            return SocketSet{};
        };
        // This device's own description: the desktop and Linux values here are what the tests look
        // for in its outgoing records.
        service = std::make_unique<MulticastService>(
            env, DeviceInfoResult{QStringLiteral("sp_me"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("host")});
    }

    // The fingerprint is derived from the alias, so alias "Peer" gives "PEERFP". A record made for
    // "Me" gets "MEFP", which differs from the service's own "MYFP".
    static Device device(const QString& did, const QString& ip, qint64 port, const QString& alias) {
        Device made;
        made.did = did;
        made.ip = ip;
        made.version = QStringLiteral("2.0");
        made.port = port;
        made.fingerprint = alias.toUpper() + QStringLiteral("FP");
        made.alias = alias;
        return made;
    }
    static Device peerAt(const TestHttpServer& peer) {
        Device made = device(QStringLiteral("sp_peer"), peer.address(), peer.port(), QStringLiteral("Peer"));
        made.deviceModel = QStringLiteral("Linux");
        return made;
    }

    // The caller owns the server, so it must keep the pointer for as long as requests may still
    // arrive.
    static std::unique_ptr<TestHttpServer> serve(TestHttpServer::Handler handler) {
        return std::make_unique<TestHttpServer>(TestHttpServer::Options{}, std::move(handler));
    }
    // Gives the same response on whatever route is asked. Status and body are captured by value
    // because the handler outlives this call.
    static TestHttpServer::Handler answer(int status, QByteArray body) {
        return [status, body](const TestHttpServer::Request&) { return TestHttpServer::Response{status, "application/json", body}; };
    }

    // Turns a callback operation into a blocking call: it hands `start` a callback that fills
    // `result` and pumps the event loop until that has happened. T must be written out at the
    // call, since it cannot be deduced from a lambda passed as a std::function.
    template <typename T>
    T await(const std::function<void(std::function<void(T)>)>& start) {
        std::optional<T> result;
        start([&](T value) { result = std::move(value); });
        // The events have to be processed here, because the service and the test server share this
        // thread's loop with the test; plain waiting would stop the exchange.
        EXPECT_TRUE(test::processEventsUntil([&] { return result.has_value(); }, 30000));
        return std::move(*result);
    }

    // An address on which nothing listens.
    static QString closedUrl() { return QStringLiteral("http://127.0.0.1:9/api/parcelnet/v2/is-connect"); }

    // The port is what own records show while no server runs, and the group is what socket
    // requests are expected to name.
    SettingsState settings = SettingsState{}.copyWith([](SettingsState& s) {
        s.port = 53317;
        s.multicastGroup = QStringLiteral("224.0.0.167");
    });
    // Empty means that no server is running, in which case announcers get no answer.
    std::optional<OwnServerFacts> server;
    DioCollection dio = buildDioCollection(test::sharedTestIdentity(), CurlEngine::create(QStringLiteral("t")), {}, {});
    QStringList logs;
    std::vector<Device> registered;
    std::vector<Device> gone;
    std::vector<std::pair<QString, bool>> stored;
    std::vector<std::pair<QString, std::optional<quint16>>> socketRequests;
    // Makes registerDevice return an error, for tests of what the service does when a peer cannot
    // be stored.
    bool failRegistration = false;
    QStringList knownFingerprints;
    bool identityReady = true;
    // Operations asked for while `identityReady` was false, in the order they were asked.
    std::vector<std::function<void()>> waitingForIdentity;
    // Declared last so that it is destroyed first, while the fields its lambdas refer to still
    // exist. A new field that the service uses belongs above this line.
    std::unique_ptr<MulticastService> service;
};

// The argument of getMulticastDto lands in both `announcement` and `announce`; the rest comes from
// the environment. With no server, the port is 53317 from the settings; once one runs, its facts
// replace port, protocol and download flag.
TEST_F(MulticastServiceTest, OwnRecordsComeFromTheRunningServerElseTheSettings) {
    const MulticastDto idle = service->getMulticastDto(true);
    EXPECT_EQ(idle.port, 53317);
    EXPECT_EQ(idle.protocol, ProtocolType::http);
    EXPECT_EQ(idle.download, false);
    EXPECT_EQ(idle.announcement, true);
    EXPECT_EQ(idle.announce, true);
    EXPECT_EQ(idle.did, QStringLiteral("sp_me"));
    EXPECT_EQ(idle.alias, QStringLiteral("Me"));
    EXPECT_EQ(idle.fingerprint, QStringLiteral("MYFP"));
    EXPECT_EQ(idle.version, QStringLiteral("2.0"));
    EXPECT_EQ(idle.deviceModel, QStringLiteral("Linux"));

    // No new service is needed: the record is put together at each call, so the second one already
    // shows port 40001, https and download.
    server = OwnServerFacts{40001, true, true};
    const MulticastDto running = service->getMulticastDto(false);
    EXPECT_EQ(running.port, 40001);
    EXPECT_EQ(running.protocol, ProtocolType::https);
    EXPECT_EQ(running.download, true);
    EXPECT_EQ(running.announcement, false);
    EXPECT_EQ(running.announce, false);
}

// Separates a quiet no from a failure. A JSON object without a true `is-connect` gives false and
// no log line, while a body that is no object, or status 500, gives false and one line. The 500
// case carries a true body to show that the status decides first.
TEST_F(MulticastServiceTest, ProbeAnswersTrueOnlyForIsConnectTrue) {
    const struct {
        const char* name;
        int status;
        QByteArray body;
        bool expected;
        bool logged;
    } cases[] = {
        {"reachable", 200, R"({"is-connect":true})", true, false},
        {"says false", 200, R"({"is-connect":false})", false, false},
        {"other object", 200, R"({"hello":1})", false, false},
        {"not an object", 200, R"([true])", false, true},
        {"not JSON", 200, "yes", false, true},
        {"server error", 500, R"({"is-connect":true})", false, true},
    };
    // Each case gets a fresh server and an empty log, so the counts below belong to that case
    // alone.
    for (const auto& c : cases) {
        logs.clear();
        const auto peer = serve(answer(c.status, c.body));
        const QString url = peer->url(QStringLiteral("/api/parcelnet/v2/is-connect"));
        const bool result = await<bool>([&](auto done) { service->isUrlConnect(url, true, done); });
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(logs.size(), c.logged ? 1 : 0) << c.name;
        if (c.logged) {
            // QStringList::value gives an empty string for a missing index, so a case that logged
            // nothing fails here with its name instead of stopping on a bad access.
            EXPECT_TRUE(logs.value(0).startsWith(QStringLiteral("[RESPONSE/UDP] send is-connect ") + url + QStringLiteral(" \n error = ")))
                << c.name << logs.value(0).toStdString();
        }
        // Must be an ASSERT, because the lines below index the first request. One request also
        // shows that failed probes are not repeated.
        ASSERT_EQ(peer->requests().size(), 1u) << c.name;
        EXPECT_EQ(peer->requests()[0].method, QByteArray("POST"));
        EXPECT_TRUE(peer->requests()[0].body.isEmpty());
    }
}

// A probe by device writes a line when the peer answers, whereas a successful probe by URL leaves
// the log empty. Both are checked here through the line they produce or the failure they report.
TEST_F(MulticastServiceTest, IsConnectOfADeviceLogsTheAnsweringPeer) {
    const auto peer = serve(answer(200, R"({"is-connect":true})"));
    EXPECT_TRUE(await<bool>([&](auto done) { service->isConnect(peerAt(*peer), true, done); }));
    EXPECT_EQ(logs, QStringList{QStringLiteral("[RESPONSE/TCP] send is-connect to Peer (127.0.0.1, model: Linux) via TCP")});
    // Parsing the target as a URL compares the path alone, so a query behind it would not matter
    // here.
    EXPECT_EQ(QUrl(QString::fromLatin1(peer->requests().at(0).target)).path(), QStringLiteral("/api/parcelnet/v2/is-connect"));

    logs.clear();
    EXPECT_FALSE(await<bool>([&](auto done) { service->isUrlConnect(closedUrl(), false, done); }));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith(QStringLiteral("[RESPONSE/UDP] send is-connect ")));
}

// A device address of "-" or an empty one means there is none to ask. The server here would answer
// true, so a false result together with an empty request list shows that the operation ended
// before anything was sent, and without a log line.
TEST_F(MulticastServiceTest, IsConnectWithoutAnAddressSendsNothing) {
    const auto peer = serve(answer(200, R"({"is-connect":true})"));
    for (const QString& ip : {QStringLiteral("-"), QString()}) {
        Device device = peerAt(*peer);
        device.ip = ip;
        EXPECT_FALSE(await<bool>([&](auto done) { service->isConnect(device, true, done); }));
    }
    EXPECT_TRUE(peer->requests().empty());
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(MulticastServiceTest, ConnectRegistersThePeerAsItDescribesItself) {
    const Device described = device(QStringLiteral("sp_peer"), QStringLiteral("10.77.0.99"), 53317, QStringLiteral("Peer"));
    const ConnectDto reply{described, ConnectionType::input};
    const auto peer = serve(answer(200, jsonBytes(reply.toJson())));
    const Device self = device(QStringLiteral("sp_me"), QStringLiteral("127.0.0.1"), 1, QStringLiteral("Me"));

    // Own record is passed as a callable rather than a value, so that the service can read it when
    // the request is really sent; ClientOperationsWaitForTheIdentity depends on this.
    const Result<ConnectDto> result =
        await<Result<ConnectDto>>([&](auto done) { service->connect([self] { return self; }, false, QStringLiteral("127.0.0.1"), peer->port(), done); });
    // The error message is printed here because the next line reads the value, which exists only
    // in a successful result.
    ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
    EXPECT_EQ(*result, reply);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0], described);
    const QString port = QString::number(peer->port());
    // Order matters in this comparison: the line for the answered request comes first, then the
    // one for the stored device, whose text says that registration succeeded.
    EXPECT_EQ(logs, (QStringList{QStringLiteral("[RESPONSE/TCP] send connect to (127.0.0.1, port: %1) via TCP").arg(port),
                                 QStringLiteral("设备注册成功：") + reply.toString()}));
    const auto& request = peer->requests().at(0);
    EXPECT_EQ(request.target, QByteArray("/api/parcelnet/v2/connect"));
    // Parses the sent body back into a ConnectDto, so the check covers the device record and the
    // connection type but not the layout of the JSON.
    EXPECT_EQ(ConnectDto::fromJson(parseJsonObject(request.body).value()).value(), (ConnectDto{self, ConnectionType::input}));
}

// The caller gets the failure with its kind, which the connect dialog tells the user by.
TEST_F(MulticastServiceTest, ConnectFailuresReachTheCallerAndTheLog) {
    // Accepts connections and breaks them off without a response, which must be told apart from a
    // port where nobody listens.
    test::HostileHttpServer hangingUp(test::HostileHttpServer::Behaviour::hangUp, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(hangingUp.listening());
    const quint16 hangUpPort = static_cast<quint16>(QUrl(hangingUp.url()).port());
    const struct {
        const char* name;
        // Two kinds of case share this table: with a status a test server is started and its port
        // used, without one `port` is used as it stands.
        std::optional<int> status;  // served with `body`; none: the port below
        QByteArray body;
        quint16 port;
        // Empty leaves the kind unchecked; the reply that cannot be read as a ConnectDto need only
        // fail.
        std::optional<ErrorKind> kind;
    } cases[] = {
        {"server error", 500, R"({"message":"x"})", 0, ErrorKind::httpStatus},
        {"not a ConnectDto", 200, R"({"device":1})", 0, std::nullopt},
        {"nothing listening", std::nullopt, {}, 9, ErrorKind::unreachable},
        {"hung up without an answer", std::nullopt, {}, hangUpPort, ErrorKind::connectionCut},
    };
    for (const auto& c : cases) {
        logs.clear();
        // Lives until the end of this pass, so the server is still there while the request is
        // under way.
        const auto peer = c.status ? serve(answer(*c.status, c.body)) : nullptr;
        const quint16 port = peer ? peer->port() : c.port;
        const Result<ConnectDto> result = await<Result<ConnectDto>>(
            [&](auto done) { service->connect([] { return Device{}; }, false, QStringLiteral("127.0.0.1"), port, done); });
        ASSERT_FALSE(result.ok()) << c.name;
        if (c.kind) {
            EXPECT_EQ(result.error().kind, *c.kind) << c.name << ": " << result.error().message.toStdString();
        }
        const QString prefix = QStringLiteral("[RESPONSE/UDP] send connect (127.0.0.1, port: %1)\n error = ").arg(port);
        ASSERT_FALSE(logs.isEmpty()) << c.name;
        // The last line is looked at rather than the only one, so lines before the failure are
        // allowed. The port in the prefix ties it to this case.
        EXPECT_TRUE(logs.last().startsWith(prefix)) << c.name << logs.last().toStdString();
    }
    // Checked once after all cases, as `registered` is never cleared between them: no failure may
    // have stored a device.
    EXPECT_TRUE(registered.empty());
}

// Before the TLS identity has come from the keyring, nothing goes to a peer; every operation asked
// meanwhile goes out once it is there, with this device's record as it reads then.
TEST_F(MulticastServiceTest, ClientOperationsWaitForTheIdentity) {
    identityReady = false;
    // Answers by route, since four different operations go to this one server.
    const auto peer = serve([](const TestHttpServer::Request& request) -> std::optional<TestHttpServer::Response> {
        if (request.target.endsWith("/is-connect")) return TestHttpServer::Response{200, "application/json", R"({"is-connect":true})"};
        // "/is-connect" does not end with "/connect", because a hyphen and not a slash stands
        // before the word. The two conditions therefore never both match.
        if (request.target.endsWith("/connect")) {
            const ConnectDto reply{device(QStringLiteral("sp_peer"), QStringLiteral("127.0.0.1"), 1, QStringLiteral("Peer")),
                                   ConnectionType::input};
            return TestHttpServer::Response{200, "application/json", jsonBytes(reply.toJson())};
        }
        return TestHttpServer::Response{200, "application/json", "{}"};
    });
    // Kept as a local that the connect callable refers to, so that changing it later shows whether
    // the record is read at sending time or was copied when connect was called.
    Device self = device(QStringLiteral("sp_me"), QStringLiteral("127.0.0.1"), 1, QStringLiteral("Me"));
    self.fingerprint.clear();  // none yet
    DirectMessageEntry entry;
    entry.id = QStringLiteral("m1");
    entry.timestamp = QDateTime::currentDateTime();
    // Each stays empty until its callback runs, which lets the test tell "no answer yet" from an
    // answer of false.
    std::optional<bool> probed;
    std::optional<bool> urlProbed;
    std::optional<Result<ConnectDto>> connected;
    std::optional<Result<ClientResponse>> message;
    service->isConnect(peerAt(*peer), true, [&](bool ok) { probed = ok; });
    service->isUrlConnect(peer->url(QStringLiteral("/api/parcelnet/v2/is-connect")), false, [&](bool ok) { urlProbed = ok; });
    service->connect([&self] { return self; }, false, QStringLiteral("127.0.0.1"), peer->port(),
                     [&](Result<ConnectDto> answer) { connected = std::move(answer); });
    service->sendDirectMessage(peerAt(*peer), entry, [&](Result<ClientResponse> answer) { message = std::move(answer); });

    // Success here is a timeout: 300 ms of event processing must pass without a single request
    // reaching the peer.
    EXPECT_FALSE(test::processEventsUntil([&] { return !peer->requests().empty(); }, 300));
    EXPECT_FALSE(probed || urlProbed || connected || message);

    // The fingerprint has to be in place before the parked operations run, because connect asks
    // for the record at that point.
    self.fingerprint = QStringLiteral("MYFP");
    identityReady = true;
    // std::exchange empties the list before anything runs, so an operation that parked another one
    // would not change the vector being walked.
    for (const std::function<void()>& operation : std::exchange(waitingForIdentity, {})) operation();
    ASSERT_TRUE(test::processEventsUntil([&] { return probed && urlProbed && connected && message; }));
    EXPECT_TRUE(*probed);
    EXPECT_TRUE(*urlProbed);
    ASSERT_TRUE(connected->ok()) << connected->error().message.toStdString();
    EXPECT_TRUE(message->ok());
    ASSERT_EQ(peer->requests().size(), 4u);
    // The four requests may arrive in any order, so the connect request is searched for. The
    // "/v2/" in the pattern keeps the two is-connect requests out.
    const auto sentConnect = std::find_if(peer->requests().begin(), peer->requests().end(),
                                          [](const auto& request) { return request.target.endsWith("/v2/connect"); });
    ASSERT_NE(sentConnect, peer->requests().end());
    const Result<ConnectDto> sent = ConnectDto::fromJson(parseJsonObject(sentConnect->body).value());
    ASSERT_TRUE(sent.ok()) << sent.error().message.toStdString();
    EXPECT_EQ(sent->device.fingerprint, QStringLiteral("MYFP"));
}

// Clipboard and direct messages carry the same entry to different routes. An unusual success such
// as 203 is passed on to the caller with its status and leaves no log line; a failed delivery
// gives an error and exactly one.
TEST_F(MulticastServiceTest, MessagesGoToTheirRoutesAndFailuresLogOneLine) {
    const auto peer = serve(answer(203, R"({"message":"off"})"));
    DirectMessageEntry entry;
    entry.id = QStringLiteral("m1");
    entry.messageType = DirectMessageEntry::clipboard;
    entry.data = QStringLiteral("hello");
    entry.timestamp = QDateTime::currentDateTime();

    const auto clip = await<Result<ClientResponse>>([&](auto done) { service->syncClipboard(peerAt(*peer), entry, done); });
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(clip->status, 203);
    const auto text = await<Result<ClientResponse>>([&](auto done) { service->sendDirectMessage(peerAt(*peer), entry, done); });
    ASSERT_TRUE(text.ok());
    ASSERT_EQ(peer->requests().size(), 2u);
    EXPECT_EQ(peer->requests()[0].target, QByteArray("/api/parcelnet/v2/sync-clipboard"));
    EXPECT_EQ(peer->requests()[1].target, QByteArray("/api/parcelnet/v2/direct-message"));
    EXPECT_EQ(DirectMessageEntry::fromJson(parseJsonObject(peer->requests()[0].body).value()).value().id, QStringLiteral("m1"));
    EXPECT_TRUE(logs.isEmpty());

    // Hides the fixture's field of the same name for the rest of this test. Port 9 has no
    // listener, so delivery fails at the connection.
    Device gone = peerAt(*peer);
    gone.port = 9;
    const auto failed = await<Result<ClientResponse>>([&](auto done) { service->syncClipboard(gone, entry, done); });
    EXPECT_FALSE(failed.ok());
    ASSERT_EQ(logs.size(), 1);
    // Clipboard failures use the same wording as direct messages, so the line does not tell which
    // of the two was sent.
    EXPECT_TRUE(logs[0].startsWith(QStringLiteral("[RESPONSE/UDP] send direct message Peer (127.0.0.1, model: Linux)\n error = ")));
}

// Whether a peer is gone is decided by the connection, not by success. Status 500 fails the send
// but proves that a server is there, so peerGone stays silent; a refused or cut connection reports
// it.
TEST_F(MulticastServiceTest, APeerWhoseServerIsGoneIsReportedGoneButOneThatAnswersIsNot) {
    const auto peer = serve(answer(500, "{}"));
    DirectMessageEntry entry;
    entry.id = QStringLiteral("m1");
    entry.messageType = DirectMessageEntry::text;
    entry.data = QStringLiteral("hello");
    entry.timestamp = QDateTime::currentDateTime();

    // The send must fail here and still leave `gone` empty, which rules out reporting a peer for
    // just any error.
    const auto refused = await<Result<ClientResponse>>([&](auto done) { service->sendDirectMessage(peerAt(*peer), entry, done); });
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(gone.empty());

    Device quit = peerAt(*peer);
    quit.port = 9;
    const auto failed = await<Result<ClientResponse>>([&](auto done) { service->sendDirectMessage(quit, entry, done); });
    EXPECT_FALSE(failed.ok());
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].fingerprint, quit.fingerprint);

    // A peer whose server breaks the connection off is as gone as one that refuses it.
    test::HostileHttpServer hangingUp(test::HostileHttpServer::Behaviour::hangUp, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(hangingUp.listening());
    Device dropping = peerAt(*peer);
    // A fingerprint of its own, so that the second report can be told from the first.
    dropping.fingerprint = QStringLiteral("DROPPINGFP");
    dropping.port = QUrl(hangingUp.url()).port();
    const auto cut = await<Result<ClientResponse>>([&](auto done) { service->sendDirectMessage(dropping, entry, done); });
    EXPECT_FALSE(cut.ok());
    // Two, because `gone` still holds the refused peer from above; the cut connection adds one
    // entry.
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone[1].fingerprint, dropping.fingerprint);
}

// The peer's `allowed` is stored and returned when it comes as a boolean with status 200. With 201
// the result is still true but nothing is stored. A missing or non-boolean value stores nothing
// and is logged as a failure.
TEST_F(MulticastServiceTest, ClipboardPairingStoresWhatThePeerAllows) {
    const struct {
        const char* name;
        // Switching off does not depend on the peer: false is stored even if it cannot be reached.
        // If it does answer, its `allowed: false` is stored as well, which is why the last case
        // expects the same pair twice.
        bool enable;
        int status;  // 0: nobody listens
        QByteArray body;
        bool result;
        // Compared as a whole, so number, order and value of the storing calls all count.
        std::vector<std::pair<QString, bool>> stored;
        bool logged;
    } cases[] = {
        {"allowed", true, 200, R"({"allowed":true})", true, {{QStringLiteral("sp_peer"), true}}, false},
        {"refused", true, 200, R"({"allowed":false})", false, {{QStringLiteral("sp_peer"), false}}, false},
        {"other success status", true, 201, R"({"allowed":true})", true, {}, false},
        {"allowed missing", true, 200, R"({})", false, {}, true},
        {"allowed not a boolean", true, 200, R"({"allowed":"yes"})", false, {}, true},
        {"enable, unreachable", true, 0, {}, false, {}, true},
        {"disable, unreachable", false, 0, {}, false, {{QStringLiteral("sp_peer"), false}}, true},
        {"disable, peer agrees", false, 200, R"({"allowed":false})", false,
         {{QStringLiteral("sp_peer"), false}, {QStringLiteral("sp_peer"), false}}, false},
    };
    for (const auto& c : cases) {
        logs.clear();
        stored.clear();
        const auto peer = serve(answer(c.status, c.body));
        Device target = peerAt(*peer);
        // The server still runs in this case, but the device points to a port without a listener.
        if (c.status == 0) target.port = 9;
        Device self;
        self.did = QStringLiteral("sp_me");
        self.alias = QStringLiteral("Me");
        EXPECT_EQ(await<bool>([&](auto done) { service->enableClipboardSync(target, self, c.enable, done); }), c.result) << c.name;
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(logs.size(), c.logged ? 1 : 0) << c.name;
        if (c.logged) {
            EXPECT_TRUE(logs.value(0).startsWith(QStringLiteral("[RESPONSE/UDP] send enableClipboardSync Peer (127.0.0.1, model: Linux)\n error = ")))
                << c.name;
        }
        // A request can be inspected only where the peer was reachable. Its body names this
        // device, not the target, along with the wish to enable or disable.
        if (c.status != 0) {
            ASSERT_EQ(peer->requests().size(), 1u) << c.name;
            EXPECT_EQ(parseJsonObject(peer->requests()[0].body).value(),
                      (OrderedJson{{"alias", "Me"}, {"did", "sp_me"}, {"clipboardEnabled", c.enable}}));
        }
    }
}

// An announcement makes the service report the sender to the listener callback, register it and
// post its own record to it. The address comes from the datagram's sender and the port from its
// content.
TEST_F(MulticastServiceTest, AnnouncerIsRegisteredAndAnsweredOverHttp) {
    server = OwnServerFacts{40001, false, false};
    const auto peer = serve(answer(200, "{}"));
    // Starts from the service's own record and turns it into a peer's. The fingerprint must
    // change, since a datagram that carries this device's own is ignored.
    MulticastDto announcement = service->getMulticastDto(true);
    announcement.fingerprint = QStringLiteral("PEERFP");
    announcement.alias = QStringLiteral("Peer");
    announcement.port = peer->port();
    // Without a list of addresses there is nothing to probe, so the register request is the first
    // to reach the peer.
    announcement.allIps = std::nullopt;
    std::vector<Device> heard;
    ASSERT_TRUE(service->startListener([&](const Device& d) { heard.push_back(d); }));
    logs.clear();
    service->handleDatagram(announcement.toDatagram(), QStringLiteral("127.0.0.1"));
    // Waits for both lines, as the second is written once the HTTP answer has gone through.
    ASSERT_TRUE(test::processEventsUntil([&] { return logs.size() >= 2; }));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(registered.size(), 1u);
    EXPECT_EQ(logs, (QStringList{QStringLiteral("[RESPONSE/TCP] register peer device: Peer (127.0.0.1, model: Linux)"),
                                 QStringLiteral("[RESPONSE/TCP] Announcement of Peer (127.0.0.1, model: Linux) via TCP")}));
    const auto& request = peer->requests().at(0);
    EXPECT_EQ(request.target, QByteArray("/api/parcelnet/v2/register"));
    const RegisterDto body = RegisterDto::fromJson(parseJsonObject(request.body).value()).value();
    // The peer must receive this device's current register record, with the running server's port
    // 40001 and not 53317 from the settings.
    EXPECT_EQ(body, service->getRegisterDto());
    EXPECT_EQ(body.port, 40001);
}

// Two sources of device information exist side by side: new records use what setDeviceInfo was
// given last, while answers to announcers keep what held when the listener started.
TEST_F(MulticastServiceTest, NewDeviceInformationIsAnnouncedWhileTheListenerAnswersAsStarted) {
    server = OwnServerFacts{40001, false, false};
    const auto peer = serve(answer(200, "{}"));
    ASSERT_TRUE(service->startListener([](const Device&) {}));
    // Has to be taken before setDeviceInfo, since getRegisterDto reflects the change at once.
    const RegisterDto started = service->getRegisterDto();

    service->setDeviceInfo(DeviceInfoResult{QStringLiteral("sp_me"), DeviceType::mobile, QStringLiteral("Pixel"),
                                            QStringLiteral("host")});
    const MulticastDto announced = service->getMulticastDto(true);
    EXPECT_EQ(announced.deviceType, DeviceType::mobile);
    EXPECT_EQ(announced.deviceModel, QStringLiteral("Pixel"));
    EXPECT_EQ(service->getRegisterDto().deviceModel, QStringLiteral("Pixel"));
    EXPECT_TRUE(service->listening());
    EXPECT_FALSE(service->startListener([](const Device&) {}));  // still the one listener

    MulticastDto announcement = announced;
    announcement.fingerprint = QStringLiteral("PEERFP");
    announcement.alias = QStringLiteral("Peer");
    announcement.port = peer->port();
    announcement.allIps = std::nullopt;
    service->handleDatagram(announcement.toDatagram(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !peer->requests().empty(); }));
    const RegisterDto body = RegisterDto::fromJson(parseJsonObject(peer->requests().at(0).body).value()).value();
    // The answer equals the record from the start, desktop and Linux, although getRegisterDto
    // already says mobile and Pixel.
    EXPECT_EQ(body, started);
    EXPECT_EQ(body.deviceType, DeviceType::desktop);
    EXPECT_EQ(body.deviceModel, QStringLiteral("Linux"));
}

// Neither a failed registration nor a failed HTTP answer ends the matter: the service turns to a
// multicast answer and writes one line about it.
TEST_F(MulticastServiceTest, FailedHttpAnswerFallsBackToOneDatagramAnswer) {
    server = OwnServerFacts{40001, false, false};
    // Keeps the line about the registered device out of the log, so that the fallback's line is
    // expected alone.
    failRegistration = true;
    MulticastDto announcement = service->getMulticastDto(true);
    announcement.fingerprint = QStringLiteral("PEERFP");
    announcement.alias = QStringLiteral("Peer");
    announcement.port = 9;
    announcement.allIps = std::nullopt;
    ASSERT_TRUE(service->startListener([](const Device&) {}));
    // Starting the listener asks for socket sets itself; these are dropped so that the count below
    // covers the answer.
    socketRequests.clear();
    logs.clear();
    service->handleDatagram(announcement.toDatagram(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !logs.isEmpty(); }));
    EXPECT_EQ(logs, QStringList{QStringLiteral("[RESPONSE/UDP] Announcement of Peer (127.0.0.1, model: Linux) with UDP because TCP failed")});
    ASSERT_EQ(socketRequests.size(), 1u);
    // The fallback goes out through the group from the settings and binds no particular port.
    EXPECT_EQ(socketRequests[0], (std::pair<QString, std::optional<quint16>>{QStringLiteral("224.0.0.167"), std::nullopt}));
}

TEST_F(MulticastServiceTest, DatagramsAreAnsweredOnlyWhileTheServerRunsAndWhenAsked) {
    ASSERT_TRUE(service->startListener([](const Device&) {}));
    EXPECT_FALSE(service->startListener([](const Device&) {}));  // a second start binds nothing
    EXPECT_EQ(socketRequests.size(), 2u);  // the listener's set and its announcement's
    const auto peer = serve(answer(200, "{}"));
    MulticastDto announcement = service->getMulticastDto(true);
    announcement.fingerprint = QStringLiteral("PEERFP");
    announcement.port = peer->port();
    announcement.allIps = std::nullopt;
    // From here on the name hides the fixture's answer() helper, so the server above has to be
    // created first.
    MulticastDto answer = announcement;
    // Both flags are cleared, because a record carries the request for an answer in each of them.
    answer.announcement = answer.announce = false;
    // Left unchanged, it carries the fingerprint MYFP and stands for this device's own datagram
    // coming back from the group.
    MulticastDto own = service->getMulticastDto(true);

    logs.clear();
    service->handleDatagram(announcement.toDatagram(), QStringLiteral("127.0.0.1"));  // server stopped
    server = OwnServerFacts{40001, false, false};
    service->handleDatagram(answer.toDatagram(), QStringLiteral("127.0.0.1"));
    service->handleDatagram(own.toDatagram(), QStringLiteral("127.0.0.1"));
    service->handleDatagram("garbage", QStringLiteral("127.0.0.1"));
    // The condition is never true, so this simply processes events for 200 ms and gives a wrongly
    // sent answer time to arrive before the checks.
    test::processEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(peer->requests().empty());
    EXPECT_TRUE(registered.empty());
    logs.removeAll(QStringLiteral("[ANNOUNCE/UDP]"));  // the listener's own announcement
    ASSERT_EQ(logs.size(), 1);  // only the garbage
    EXPECT_TRUE(logs[0].contains(QStringLiteral("not valid JSON")));
}

// One announcement is three passes over a single socket set, and the callback comes after the last
// pass. The elapsed time therefore covers the waits between them, which must add up to at least
// 2600 ms.
TEST_F(MulticastServiceTest, AnnouncementLogsThreePassesAtItsIntervals) {
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    service->sendAnnouncement([&] { done = true; });
    ASSERT_TRUE(test::processEventsUntil([&] { return done; }, 30000));
    EXPECT_GE(clock.elapsed(), 2600);
    EXPECT_EQ(logs, QStringList(3, QStringLiteral("[ANNOUNCE/UDP]")));
    ASSERT_EQ(socketRequests.size(), 1u);
    EXPECT_EQ(socketRequests[0].second, std::nullopt);
}


// Names that peers send end up in the log, so line breaks in them must be escaped and long ones
// cut. Otherwise one datagram could write what looks like a separate log entry.
TEST_F(MulticastServiceTest, PeerTextsInDiscoveryLinesStayOnOneShortLine) {
    server = OwnServerFacts{40001, false, false};
    const auto peer = serve(answer(200, "{}"));
    const QString forged = QStringLiteral("\r\n2026-03-07 09:05:01.042  [SEVERE] [Main] forged");
    MulticastDto announcement = service->getMulticastDto(true);
    announcement.fingerprint = QStringLiteral("PEERFP");
    // Tests both dangers in one alias: a line break followed by a made-up entry, then 64512
    // letters.
    announcement.alias = QStringLiteral("Peer") + forged + QString(63 * 1024, u'A');
    announcement.deviceModel = QStringLiteral("Model") + forged;
    announcement.port = peer->port();
    announcement.allIps = std::nullopt;
    ASSERT_TRUE(service->startListener([](const Device&) {}));
    logs.clear();
    service->handleDatagram(announcement.toDatagram(), QStringLiteral("127.0.0.1"));
    // Waits for the line of the finished answer, which comes after the registration line, so that
    // both are present before the refused datagram adds a third.
    ASSERT_TRUE(test::processEventsUntil([&] { return !logs.filter(QStringLiteral("via TCP")).isEmpty(); }));
    // A datagram refused for a made-up device type names it in its line.
    QByteArray badType = announcement.toDatagram();
    // The replacement holds JSON escapes, not real line breaks, so the datagram stays valid JSON
    // and the breaks appear only when it is parsed. The log must then show them as visible
    // backslashes again.
    badType.replace("\"deviceType\":\"desktop\"", "\"deviceType\":\"x\\r\\n2026-03-07 [SEVERE] [Main] forged\"");
    service->handleDatagram(badType, QStringLiteral("127.0.0.1"));
    logs.removeAll(QStringLiteral("[ANNOUNCE/UDP]"));  // the listener's own announcement
    // Registration, answer and refusal, in this order; the indexes below rely on it.
    ASSERT_EQ(logs.size(), 3);
    EXPECT_TRUE(logs[2].contains(QStringLiteral("x\\r\\n2026-03-07"))) << logs[2].toStdString();
    for (const QString& line : logs) {
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.left(200).toStdString();
        EXPECT_LT(line.size(), 1024) << line.left(200).toStdString();
    }
    EXPECT_TRUE(logs[0].startsWith(QStringLiteral("[RESPONSE/TCP] register peer device: Peer\\r\\n2026-03-07")));
}

// Own address comes first if the list has it, the others follow in the order of their first
// appearance. For own address .1 and the list .2, .1, .2, .3, .1, .3 the result is .1, .2, .3.
TEST(AddressesToProbe, EachDistinctAddressOnceOwnFirstAndAHandfulAtMost) {
    const auto device = [](const QString& ip, std::optional<QStringList> all) {
        Device made;
        made.ip = ip;
        made.allIps = std::move(all);
        return made;
    };
    const QString a = QStringLiteral("10.0.0.1"), b = QStringLiteral("10.0.0.2"), c = QStringLiteral("10.0.0.3");
    QStringList fifty;
    for (int i = 0; i < 50; ++i) fifty << b;
    QStringList many;
    for (int i = 1; i <= 20; ++i) many << QStringLiteral("10.0.1.%1").arg(i);
    const struct {
        const char* name;
        Device device;
        // Without a list nothing is probed, not even the own address, and an own address that the
        // list lacks is not added. A long list is cut to its first kMaxProbedAddresses entries.
        QStringList probed;
    } cases[] = {
        {"no list", device(a, std::nullopt), {}},
        {"own address first", device(a, QStringList{b, a, c}), {a, b, c}},
        {"own address not listed", device(a, QStringList{b, c}), {b, c}},
        {"one address fifty times", device(a, fifty), {b}},
        {"repeats between others", device(a, QStringList{b, a, b, c, a, c}), {a, b, c}},
        {"a long list", device(a, many), many.mid(0, kMaxProbedAddresses)},
    };
    for (const auto& testCase : cases) EXPECT_EQ(addressesToProbe(testCase.device), testCase.probed) << testCase.name;
}

TEST_F(MulticastServiceTest, AnAnnouncerIsAnsweredOncePerRoundAndItsRepeatedAddressProbedOnce) {
    server = OwnServerFacts{40001, false, false};
    const auto peer = serve(answer(200, R"({"is-connect":true})"));
    MulticastDto announcement = service->getMulticastDto(true);
    announcement.fingerprint = QStringLiteral("PEERFP");
    announcement.alias = QStringLiteral("Peer");
    announcement.port = peer->port();
    // Gives the optional an empty list first, because the loop below appends through it.
    announcement.allIps = QStringList();
    for (int i = 0; i < 50; ++i) announcement.allIps->append(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(service->startListener([](const Device&) {}));
    // Counts by the end of the route, so one server can record probes and register requests side
    // by side.
    const auto countRequests = [&](const char* route) {
        return std::count_if(peer->requests().begin(), peer->requests().end(),
                             [&](const auto& request) { return request.target.endsWith(route); });
    };

    // One round: the same datagram three times.
    for (int pass = 0; pass < 3; ++pass) service->handleDatagram(announcement.toDatagram(), QStringLiteral("127.0.0.1"));
    // Waits for the first answer and then 300 ms more, so that a second answer to the repeated
    // datagrams would still be counted.
    ASSERT_TRUE(test::processEventsUntil([&] { return countRequests("/register") >= 1; }));
    test::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(countRequests("/is-connect"), 1);
    EXPECT_EQ(countRequests("/register"), 1);

    // The next round is answered again.
    test::processEventsUntil([] { return false; }, MulticastService::kAnswerRoundMs);
    service->handleDatagram(announcement.toDatagram(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(test::processEventsUntil([&] { return countRequests("/register") >= 2; }));
}

// Time is passed in as milliseconds, so the test needs no waiting and gives the same result on a
// slow machine.
TEST(SourceRateLimit, ABurstThenAFewASecondPerSource) {
    SourceRateLimit limit(SourceRateLimit::Limits{.perSecond = 5, .burst = 10, .maxSources = 3});
    const QString a = QStringLiteral("10.0.0.1"), b = QStringLiteral("10.0.0.2");
    int admitted = 0;
    for (int i = 0; i < 100; ++i) admitted += limit.admit(a, 0) ? 1 : 0;
    EXPECT_EQ(admitted, 10);  // the burst, then nothing within the same instant
    EXPECT_TRUE(limit.admit(b, 0)) << "another source has its own bucket";
    // One second later: five more; a quiet second after that refills five, not more.
    admitted = 0;
    // The bucket was empty at 0 ms, so one second at 5 per second allows five of the hundred
    // attempts.
    for (int i = 0; i < 100; ++i) admitted += limit.admit(a, 1000) ? 1 : 0;
    EXPECT_EQ(admitted, 5);
    admitted = 0;
    // Tries every 10 ms from 1000 to 10990 with an empty bucket at the start. That is 9.99 seconds
    // at 5 per second, or 49.95 admissions; the bounds of 49 and 51 leave room for rounding.
    for (int ms = 1000; ms < 11000; ms += 10) admitted += limit.admit(a, ms) ? 1 : 0;
    EXPECT_LE(admitted, 5 * 10 + 1);
    EXPECT_GE(admitted, 5 * 10 - 1);
    // A long silence gives back the burst and no more.
    admitted = 0;
    // Nearly an hour of silence would earn thousands of admissions, but the bucket holds no more
    // than its burst of 10.
    for (int i = 0; i < 100; ++i) admitted += limit.admit(a, 3600000) ? 1 : 0;
    EXPECT_EQ(admitted, 10);
    // A full table starts over instead of growing.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(limit.admit(QStringLiteral("10.0.1.%1").arg(i), 3600000));
}

TEST_F(MulticastServiceTest, AFloodFromOneSourceIsDroppedBeforeItIsRead) {
    std::vector<Device> heard;
    ASSERT_TRUE(service->startListener([&](const Device& d) { heard.push_back(d); }));
    logs.clear();
    MulticastDto announcement = service->getMulticastDto(true);
    QElapsedTimer flooding;
    flooding.start();
    // Each round brings a new identity and a piece of garbage from the same address, so neither a
    // changed fingerprint nor unreadable content can get round the limit.
    for (int i = 0; i < 1000; ++i) {
        announcement.fingerprint = QStringLiteral("FLOOD%1").arg(i);
        announcement.did = QStringLiteral("sp_flood%1").arg(i);
        service->handleDatagram(announcement.toDatagram(), QStringLiteral("10.0.0.66"));
        service->handleDatagram("garbage", QStringLiteral("10.0.0.66"));
    }
    // The first burst is heard (and its garbage logged); the rest is dropped unread. The source's
    // allowance refills with time, so a flood that took long (a loaded machine) lets a few more in.
    const SourceRateLimit::Limits limits;
    // The whole seconds are rounded up to leave room for refilling: 1500 ms gives 1 + 1, so two
    // seconds' worth on top of the burst.
    const auto admitted = static_cast<std::size_t>(limits.burst + limits.perSecond * (flooding.elapsed() / 1000 + 1));
    EXPECT_LE(heard.size(), admitted);
    // Valid and garbage datagrams alternate and draw on the same allowance, so only about half of
    // what is admitted is heard.
    EXPECT_GE(heard.size(), 5u);
    // The listener's own announcement lines are taken off, as they do not come from the flood.
    EXPECT_LE(static_cast<std::size_t>(logs.size() - logs.count(QStringLiteral("[ANNOUNCE/UDP]"))), admitted);
    // Another host is heard all the same.
    announcement.fingerprint = QStringLiteral("OTHERFP");
    service->handleDatagram(announcement.toDatagram(), QStringLiteral("10.0.0.67"));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().fingerprint, QStringLiteral("OTHERFP"));
}

// Announcements from made-up sources, a new identity each, pass the per-source limit; the budget
// for all sources lets a few new devices, register answers and multicast answers through a
// second, and what it turns away is told in a line per report, not a line per datagram.
TEST_F(MulticastServiceTest, AFloodOfNewIdentitiesFromManySourcesIsHeldToTheBudget) {
    // The allowances shrink from new devices to register answers to multicast answers, so each
    // stage has something to turn away. The short report interval lets the summaries appear within
    // the test.
    const DiscoveryBudget::Limits limits{.newDevices = {20, 40}, .registerPosts = {10, 20}, .multicastAnswers = {5, 8},
                                         .reportEveryMs = 300};
    // Must come before startListener, as it replaces the service and with it any listener.
    makeService(limits);
    server = OwnServerFacts{40001, false, false};
    std::vector<Device> heard;
    ASSERT_TRUE(service->startListener([&](const Device& d) { heard.push_back(d); }));
    logs.clear();
    MulticastDto announcement = service->getMulticastDto(true);
    announcement.port = 9;  // nothing listens there: each register answer falls back to a datagram
    announcement.allIps = std::nullopt;
    QElapsedTimer flooding;
    flooding.start();
    constexpr int kFlood = 1000;
    for (int i = 0; i < kFlood; ++i) {
        announcement.fingerprint = QStringLiteral("FLOOD%1").arg(i);
        announcement.did = QStringLiteral("sp_flood%1").arg(i);
        announcement.alias = QStringLiteral("flood-%1").arg(i);
        service->handleDatagram(announcement.toDatagram(), QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250));
    }
    // A device the list holds is heard all the same.
    knownFingerprints << QStringLiteral("KNOWNFP");
    announcement.fingerprint = QStringLiteral("KNOWNFP");
    // Asks for no answer, so this device adds nothing to the registrations that are counted below.
    announcement.announcement = announcement.announce = false;
    service->handleDatagram(announcement.toDatagram(), QStringLiteral("127.0.9.1"));
    ASSERT_FALSE(heard.empty());
    // Being known exempts it from the allowance for new devices, which the flood has just used up.
    EXPECT_EQ(heard.back().fingerprint, QStringLiteral("KNOWNFP"));

    const auto lines = [&](const QString& prefix) {
        return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](const QString& l) { return l.startsWith(prefix); }));
    };
    const QString answerPrefix = QStringLiteral("[RESPONSE/UDP] Announcement of ");
    const QString summary = QStringLiteral("Discovery over budget: ");
    // What the reports say was turned away.
    const auto dropped = [&] {
        DiscoveryBudget::Dropped total;
        // Reads the three counts back from the report text, so a change in its wording has to be
        // made here too.
        const QRegularExpression counts(QStringLiteral("dropped (\\d+) new devices, (\\d+) register answers, (\\d+) multicast answers"));
        for (const QString& line : logs) {
            const QRegularExpressionMatch match = counts.match(line);
            // Skips lines that are not reports; the counts of several reports are added up.
            if (!line.startsWith(summary) || !match.hasMatch()) continue;
            total.newDevices += match.captured(1).toLongLong();
            total.registerPosts += match.captured(2).toLongLong();
            total.multicastAnswers += match.captured(3).toLongLong();
        }
        return total;
    };
    // The known device is in `heard` as well but was never part of the flood.
    const int newlyHeard = static_cast<int>(heard.size()) - 1;
    const int answered = static_cast<int>(registered.size());  // each answer registers its announcer first
    // Every answer let through ends on its own (nothing listens on loopback port 9), then is reported.
    EXPECT_TRUE(test::processEventsUntil([&] {
        // Recomputed at each check, since reports keep arriving. If 45 of the 1000 were heard, the
        // reports must come to 955 dropped devices, and each registered announcer must show up as
        // a datagram answer or as a dropped one.
        const DiscoveryBudget::Dropped total = dropped();
        return total.newDevices == kFlood - newlyHeard && lines(answerPrefix) + total.multicastAnswers == answered;
    }, 30000)) << logs.join(u'\n').toStdString();

    // A second is added so that rounding and time between the measurements cannot push a correct
    // count over the bound.
    const double seconds = static_cast<double>(flooding.elapsed()) / 1000.0 + 1;
    // The most a bucket can let through in that time: its full burst plus what refills.
    const auto allowance = [&](TokenBucket::Rate rate) { return static_cast<int>(rate.burst + rate.perSecond * seconds); };
    // A flood of 1000 is far more than the burst, so at least the burst must get through; the
    // upper bound shows that the rest was held back.
    EXPECT_GE(newlyHeard, static_cast<int>(limits.newDevices.burst));
    EXPECT_LE(newlyHeard, allowance(limits.newDevices));
    EXPECT_GE(answered, static_cast<int>(limits.registerPosts.burst));
    EXPECT_LE(answered, allowance(limits.registerPosts));
    const int datagramAnswers = lines(answerPrefix);
    EXPECT_GE(datagramAnswers, static_cast<int>(limits.multicastAnswers.burst));
    EXPECT_LE(datagramAnswers, allowance(limits.multicastAnswers));
    // A newly heard device that was not answered must appear as a dropped register answer, so none
    // disappears without being counted.
    EXPECT_EQ(dropped().registerPosts, newlyHeard - answered);
    EXPECT_LE(lines(summary), 3);
    // An answer that is let through accounts for up to two lines, one for the registration and one
    // for the datagram fallback.
    EXPECT_LE(logs.size(), answered * 2 + 3) << "a line per answer let through, a few reports, nothing per datagram";
}

}  // namespace
}  // namespace qm
