// The messaging channel between devices of one user through the stand-in's relay: the backend's
// device notices, address detection, and messages nobody entitled sent.
#include "device_core.h"

#include "core/cloud/im_msg_handler.h"
#include "core/cloud/relay_im_client.h"
#include "core/lan/conversation_key.h"
#include "core/settings/persistence_service.h"
#include "standin/relay_server.h"
#include "support/event_loop.h"
#include "support/test_authority.h"

#include <QTimer>

namespace qm::test {
namespace {

// A second account, for the test that sends across accounts.
const QString kOtherMobile = QStringLiteral("13800000002");

class MessagingTest : public UserDevicesTest {
protected:
    // Hides the base's core, so that the tests here name only the device id and share the other
    // two arguments.
    std::unique_ptr<DeviceCore> core(const QString& did) { return UserDevicesTest::core(did, QStringLiteral("Linux"), true); }

    // Sends `message` as it stands from `device` to the messaging user `receiver`.
    ImResult sendRaw(DeviceCore& device, const CloudMsgData& message, const QString& receiver) {
        // Goes straight to the messaging client, so the message's sender and content can be
        // whatever a test puts in.
        ImClient* client = device.container().im().client();
        QString id;
        // Sending takes two steps: the client first turns the JSON into a message and gives its
        // id, and that id is then sent. A failure of the first step is returned as it is.
        const ImResult created = client->createCustomMessage(QString::fromUtf8(jsonBytes(message.toJson())), id);
        if (!created.ok()) return created;
        std::optional<ImResult> sent;
        client->sendMessage(id, receiver, [&sent](const ImResult& result) { sent = result; });
        // The answer comes through the event loop, so it is waited for; -1 stands for no answer in
        // time and matches none of the codes the tests expect.
        if (!waitFor([&] { return sent.has_value(); })) return {-1, QStringLiteral("no answer")};
        return *sent;
    }

    // The authority is a parameter so that a test can pass none and see the relay's certificate
    // refused.
    WebSocketClientConfig relay(QByteArray trustedCaPem) const {
        WebSocketClientConfig config;
        config.url = standin_->relayUrl();
        config.trustedCaPem = std::move(trustedCaPem);
        return config;
    }
};

TEST_F(MessagingTest, DevicesFollowOneAnotherOnlineOfflineAndKickedOff) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    // A device's own entry is not on its list, so the first device sees nobody.
    ASSERT_TRUE(ids(*desk).isEmpty());

    ASSERT_TRUE(signIn(*laptop).isSuccess());
    // The device that signs in has the others at once, with no waiting. The desk learns of it only
    // through a notice, so its list is waited for.
    EXPECT_EQ(ids(*laptop), QStringList{QStringLiteral("sp_desk")});
    ASSERT_TRUE(waitFor([&] { return ids(*desk) == QStringList{QStringLiteral("sp_laptop")}; }))
        << "the registration's notice puts the laptop on the desk's list";
    EXPECT_EQ(desk->devices().devices()[0].alias, QStringLiteral("Desk sp_laptop"));

    ASSERT_TRUE(await(laptop->account().logout()).ok());
    ASSERT_TRUE(waitFor([&] { return ids(*desk).isEmpty(); })) << "the sign-out's notice takes it off";

    ASSERT_TRUE(signIn(*laptop).isSuccess());
    ASSERT_TRUE(waitFor([&] { return ids(*desk).size() == 1; }));
    ASSERT_TRUE(await(desk->api().kickOffDevice(QStringLiteral("sp_laptop"))).isSuccess());
    // The kick reaches the laptop as a message after the call has been answered. The state below
    // is read only once the alert shows that it was handled.
    ASSERT_TRUE(waitFor([&] { return laptop->shown.contains(QStringLiteral("kickOffAlert")); }));
    EXPECT_FALSE(laptop->account().isLogined());
    EXPECT_FALSE(laptop->accountStore().getToken().has_value());
    EXPECT_TRUE(ids(*laptop).isEmpty());
    ASSERT_TRUE(waitFor([&] { return ids(*desk).isEmpty(); }));
    EXPECT_TRUE(desk->account().isLogined()) << "only the kicked device signs out";
    EXPECT_FALSE(desk->shown.contains(QStringLiteral("kickOffAlert")));
}

class RelayPresenceTest : public MessagingTest {
protected:
    // Set in the constructor, because the fixture is built before SetUp runs. The short grace of
    // 1.5 seconds lets the offline notice come within the test's waiting time.
    RelayPresenceTest() { relayOfflineGrace_ = std::chrono::milliseconds(1500); }
};

// A device that quits or loses its network never signs out: once it has been off the relay for a
// moment, the account's other devices stop showing it, and show it again when it returns.
TEST_F(RelayPresenceTest, ADeviceOffTheRelayIsSeenGoneUntilItReturns) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    ASSERT_TRUE(signIn(*laptop).isSuccess());
    ASSERT_TRUE(waitFor([&] { return ids(*desk) == QStringList{QStringLiteral("sp_laptop")}; }));

    laptop.reset();  // quits: its relay connection drops, its sign-in stays
    ASSERT_TRUE(waitFor([&] { return ids(*desk).isEmpty(); })) << "the relay's offline notice takes it off";

    // A new core under the same device id plays the restarted program.
    laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*laptop).isSuccess());
    ASSERT_TRUE(waitFor([&] { return ids(*desk) == QStringList{QStringLiteral("sp_laptop")}; }));
    EXPECT_TRUE(desk->account().isLogined());
}

// The device list says which devices are there: a device that quit, still signed in, is not
// listed to a device that fetches the list while it is away, whatever the relay's grace.
TEST_F(MessagingTest, ADeviceThatQuitIsNotListedWhileItIsAway) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    ASSERT_TRUE(signIn(*laptop).isSuccess());

    laptop.reset();  // quits without signing out
    // The list is fetched anew on each try, because the relay may notice the dropped connection
    // only a little later.
    EXPECT_TRUE(waitFor([&] {
        // A fetch that fails empties the list too: only an answered one counts.
        return await(desk->devices().fetchUserDevicesNow()).ok() && ids(*desk).isEmpty();
    })) << ids(*desk).join(u',').toStdString();

    laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*laptop).isSuccess());
    // One fetch is enough here: the sign-in has been answered, so the device must already count as
    // present.
    ASSERT_TRUE(await(desk->devices().fetchUserDevicesNow()).ok());
    EXPECT_EQ(ids(*desk), QStringList{QStringLiteral("sp_laptop")}) << "back on the relay, it is listed again";
}

// An account check while nothing about the device changed leaves its registration alone, so the
// other devices are not told again and again that it was just registered; two checks at once
// register it once.
TEST_F(MessagingTest, AccountChecksRegisterADeviceAgainOnlyWhenItChanged) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    ASSERT_TRUE(signIn(*laptop).isSuccess());
    // The laptop's registration notice has to be in before the listener below is added, or it
    // would be counted as caused by the checks.
    ASSERT_TRUE(waitFor([&] { return ids(*desk) == QStringList{QStringLiteral("sp_laptop")}; }));
    QList<qint64> notices;
    // Collects the kind of each message the desk gets; content that is not a JSON object, or has
    // no kind, is passed over.
    desk->container().im().client()->addAdvancedMsgListener([&](const ImMessage& message) {
        const Result<OrderedJson> json = parseJsonObject(message.customData.value_or(QString()).toUtf8());
        if (json.ok() && json->contains("msgType")) notices << json->at("msgType").get<qint64>();
    });

    // Both checks are started before either is awaited, so that they overlap; the third runs alone
    // afterwards.
    auto first = laptop->accountApi().getLoginUserInfo();
    auto second = laptop->accountApi().getLoginUserInfo();
    EXPECT_TRUE(await(first).ok());
    EXPECT_TRUE(await(second).ok());
    EXPECT_TRUE(await(laptop->accountApi().getLoginUserInfo()).ok());
    // The sign-out's notice comes after any the checks caused.
    ASSERT_TRUE(await(laptop->account().logout()).ok());
    ASSERT_TRUE(waitFor([&] { return notices.contains(imkind::kDeviceOffline); }));
    // The whole list is compared: a repeated registration would have put an online notice before
    // this one.
    EXPECT_EQ(notices, QList<qint64>{imkind::kDeviceOffline});
}

TEST_F(MessagingTest, AnAddressRequestIsAnsweredWithTheSameIdAndTheCurrentRecord) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    ASSERT_TRUE(signIn(*laptop).isSuccess());
    ASSERT_TRUE(waitFor([&] { return ids(*desk).size() == 1; }));

    // The request is returned to the asker, so its id can be compared with that of the reply.
    const std::optional<CloudMsgData> request = await(desk->im().requestIPDetect(desk->self(), laptop->self()));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->msgType, imkind::kAddressRequest);
    EXPECT_EQ(request->chatSearchKey, generateConversationKey(QStringLiteral("sp_desk"), QStringLiteral("sp_laptop")));

    ASSERT_TRUE(waitFor([&] { return !desk->replies.empty(); }));
    const CloudMsgData& reply = desk->replies.front();
    // The shared id ties the reply to its request, while sender and receiver change places.
    EXPECT_EQ(reply.msgId, request->msgId);
    EXPECT_EQ(reply.msgType, imkind::kAddressReply);
    EXPECT_EQ(reply.senderDeviceId, QStringLiteral("sp_laptop"));
    EXPECT_EQ(reply.receiverDeviceId, QStringLiteral("sp_desk"));
    // The record travels as plain JSON, not in base64 as the data of texts and files does.
    const Result<OrderedJson> record = parseJsonObject(reply.msgData.toUtf8());
    ASSERT_TRUE(record.ok());
    const Result<Device> answered = Device::fromJson(*record);
    ASSERT_TRUE(answered.ok()) << answered.error().message.toStdString();
    EXPECT_EQ(*answered, laptop->self());
}

TEST_F(MessagingTest, MessagesFromSendersNotEntitledToThemAreIgnored) {
    auto desk = core(QStringLiteral("sp_desk"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    const QString deskId = desk->im().imUserId();
    // A device of the same account reaches the desk through the relay: the desk must judge what it sends.
    auto rogue = core(QStringLiteral("sp_rogue"));
    ASSERT_TRUE(signIn(*rogue).isSuccess());
    // The rogue must be on the desk's list first: the list becoming empty at the end is what shows
    // that the later notice has arrived.
    ASSERT_TRUE(waitFor([&] { return ids(*desk) == QStringList{QStringLiteral("sp_rogue")}; }));

    // The kick names the desk itself, so a desk that believed it would sign out.
    CloudDevice deskRecord;
    deskRecord.did = QStringLiteral("sp_desk");
    deskRecord.alias = QStringLiteral("Desk");
    CloudMsgData kick{QStringLiteral("forged-1"), imkind::kDeviceKickedOff, 0, QString::fromUtf8(jsonBytes(deskRecord.toJson())),
                      QDateTime::currentDateTime(), QStringLiteral("sp_rogue"), QStringLiteral("sp_desk"),
                      QStringLiteral("all")};
    EXPECT_TRUE(sendRaw(*rogue, kick, deskId).ok()) << "the relay delivers it: the desk must judge it";
    CloudDevice fake = deskRecord;
    fake.did = QStringLiteral("sp_ghost");
    // The forged messages are copies of the kick with a new id, kind and content. This one still
    // names the rogue, a real device, as sender, but announces a device that does not exist.
    CloudMsgData online = kick;
    online.msgId = QStringLiteral("forged-2");
    online.msgType = imkind::kDeviceOnline;
    online.msgData = QString::fromUtf8(jsonBytes(fake.toJson()));
    EXPECT_TRUE(sendRaw(*rogue, online, deskId).ok());
    CloudMsgData ask = kick;
    ask.msgId = QStringLiteral("forged-3");
    ask.msgType = imkind::kAddressRequest;
    ask.msgData.clear();
    // Here the sender itself is made up, and the desk has no such device on its list.
    ask.senderDeviceId = QStringLiteral("sp_ghost");
    EXPECT_TRUE(sendRaw(*rogue, ask, deskId).ok());

    // The backend's next notice to the desk comes after the forged ones.
    ASSERT_TRUE(await(rogue->account().logout()).ok());
    // The sign-out's notice serves as a marker: once it has emptied the list, the forged messages
    // sent before it have been dealt with, and the checks below can say that they changed nothing.
    ASSERT_TRUE(waitFor([&] { return ids(*desk).isEmpty(); }));
    EXPECT_TRUE(desk->account().isLogined());
    EXPECT_FALSE(desk->shown.contains(QStringLiteral("kickOffAlert")));
    EXPECT_FALSE(desk->devices().hasCloudDevice(QStringLiteral("sp_ghost")));
}

TEST_F(MessagingTest, TheRelayCarriesADevicesMessagesOnlyWithinItsAccountAndNoLargeFrames) {
    auto desk = core(QStringLiteral("sp_desk"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    const QString deskId = desk->im().imUserId();
    QStringList senders;
    // Notes the sender of each message that reaches the desk from here on, whatever its content.
    desk->container().im().client()->addAdvancedMsgListener([&](const ImMessage& message) { senders << message.sender; });
    signUp(kOtherMobile, kPassword);
    auto intruder = core(QStringLiteral("sp_intruder"));
    ASSERT_TRUE(signIn(*intruder, kOtherMobile).isSuccess());
    // A messaging user id is the account's number, a dash and the device id, so the number is
    // needed to build the receivers below.
    const QString intruderAccount = QString::number(intruder->account().getUserId());

    CloudMsgData ask{QStringLiteral("ask-1"), imkind::kAddressRequest, 0, QString(), QDateTime::currentDateTime(),
                     QStringLiteral("sp_intruder"), QStringLiteral("sp_desk"), QStringLiteral("sp_desk-sp_intruder")};
    struct Case {
        const char* name;
        QString receiver;
        int code;
    };
    // The account must match up to the dash. If the intruder's number were 2, "2-sp_other" would
    // be taken, while "20-sp_desk" would be refused although it too begins with 2. Code 0 means
    // only that the relay took the message: sp_other is never started here.
    const Case cases[] = {
        {"a device of another account", deskId, standin::relay::kReceiverOfAnotherAccount},
        {"the backend's id", QString::fromLatin1(kImBackendSender), standin::relay::kReceiverOfAnotherAccount},
        {"no account", QStringLiteral("-sp_desk"), standin::relay::kReceiverOfAnotherAccount},
        {"an account its own is a prefix of", intruderAccount + QStringLiteral("0-sp_desk"),
         standin::relay::kReceiverOfAnotherAccount},
        {"a device of its own account", intruderAccount + QStringLiteral("-sp_other"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendRaw(*intruder, ask, c.receiver).code, c.code);
    }

    // A frame larger than any address request or reply ends the sender's connection.
    CloudMsgData large = ask;
    // Eight mebibytes, 8388608 characters, in the content alone.
    large.msgData = QString(8 * 1024 * 1024, QLatin1Char('x'));
    // The receiver is the one accepted in the last case above, so only the size can be the cause.
    // The code is the client's own, for a lost connection, and not a refusal by the relay.
    EXPECT_EQ(sendRaw(*intruder, large, intruderAccount + QStringLiteral("-sp_other")).code, RelayImClient::kConnectionFailed);

    // The backend's next notice to the desk comes after anything the intruder sent.
    auto laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*laptop).isSuccess());
    ASSERT_TRUE(waitFor([&] { return ids(*desk) == QStringList{QStringLiteral("sp_laptop")}; }));
    // Exactly one message came, the backend's notice of the laptop, so nothing from the intruder
    // got through before it.
    EXPECT_EQ(senders, QStringList{QString::fromLatin1(kImBackendSender)});
}

TEST_F(MessagingTest, TheRelayTakesOnlyTheSignatureTheBackendIssued) {
    auto desk = core(QStringLiteral("sp_desk"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    // This signature was issued for the desk's own user id. Two cases below use it, genuine as it
    // is, under another id.
    const QString issued = desk->im().state()->token;

    struct Case {
        const char* name;
        QString userId;
        QString userSig;
        int code;
    };
    // The refusals share one code, whether the signature is made up or belongs to another user id:
    // the relay checks the pair, not the signature alone.
    const Case cases[] = {
        {"the issued signature", desk->im().imUserId(), issued, 0},
        {"a made-up signature", desk->im().imUserId(), QStringLiteral("0123456789abcdef"), 70001},
        {"another device's id", QString::number(desk->account().getUserId()) + QStringLiteral("-sp_other"), issued, 70001},
        {"the backend's id", QString::fromLatin1(kImBackendSender), issued, 70001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, so that no earlier login carries over.
        RelayImClient client(relay(sharedTestAuthority().authorityPem));
        ASSERT_TRUE(client.initSDK(QStringLiteral("1400000001"), {}).ok());
        std::optional<ImResult> loggedIn;
        client.login(c.userId, c.userSig, [&loggedIn](const ImResult& result) { loggedIn = result; });
        ASSERT_TRUE(waitFor([&] { return loggedIn.has_value(); }));
        EXPECT_EQ(loggedIn->code, c.code) << loggedIn->desc.toStdString();
    }
}

TEST_F(MessagingTest, TheRelayIsRefusedWhenItsCertificateIsNotTrusted) {
    // Without the test authority the client cannot verify the relay's certificate.
    RelayImClient client(relay(QByteArray()));
    ASSERT_TRUE(client.initSDK(QStringLiteral("1400000001"), {}).ok());
    std::optional<ImResult> loggedIn;
    client.login(QStringLiteral("1-sp_desk"), QStringLiteral("sig"), [&loggedIn](const ImResult& result) { loggedIn = result; });
    ASSERT_TRUE(waitFor([&] { return loggedIn.has_value(); }));
    // The connection itself fails, so the signature is never judged. A refused signature would
    // give 70001, as in the test above.
    EXPECT_EQ(loggedIn->code, RelayImClient::kConnectionFailed) << loggedIn->desc.toStdString();
}

TEST_F(MessagingTest, ARelayedTextIsANoticeThatPullsWithoutDownloading) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    ASSERT_TRUE(signIn(*laptop).isSuccess());
    const QString key = generateConversationKey(QStringLiteral("sp_desk"), QStringLiteral("sp_laptop"));
    const CloudMsgData text{QStringLiteral("text-1"), imkind::kText, 0, QString::fromLatin1(QByteArray("hello").toBase64()),
                            QDateTime::currentDateTime(), QStringLiteral("sp_desk"), QStringLiteral("sp_laptop"), key};
    // The text goes to the backend and not through the relay; the laptop learns from a notice that
    // there is something to pull.
    ASSERT_TRUE(await(desk->api().sendMsgToFileHelper(text)).isSuccess());
    ASSERT_TRUE(waitFor([&] { return !laptop->pulls.isEmpty(); }));
    EXPECT_EQ(laptop->pulls, QStringList{key + QStringLiteral(" notice")});
    // Read after the laptop's pull, when the text's notice has already gone out.
    EXPECT_TRUE(desk->pulls.isEmpty()) << "the sender is not told of its own message";
}

// No fixture is used, because the test has to stop and restart a relay of its own.
TEST(RelayConnectionTest, ALostConnectionIsOpenedAndLoggedInAgainUntilTheLogout) {
    const TestAuthority& authority = sharedTestAuthority();
    const TlsIdentityPem identity{authority.serverKeyPem, authority.serverCertificatePem};
    QObject handlers;
    // The handler accepts any user id and signature, since only the connection matters here. The
    // port is a parameter so that the relay can come back on the same one.
    const auto startRelay = [&](quint16 port) {
        return standin::RelayServer::start(QStringLiteral("127.0.0.1"), port, identity,
                                           [](const QString&, const QString&) { return true; }, &handlers);
    };
    // Port 0 lets the system choose a free port, which is then kept: the client's address is
    // fixed, so a restarted relay must listen there again.
    auto relay = startRelay(0);
    ASSERT_TRUE(relay.ok()) << relay.error().message.toStdString();
    const quint16 port = relay.value()->port();

    RelayImClient client({QStringLiteral("wss://127.0.0.1:%1").arg(port), authority.authorityPem});
    ASSERT_TRUE(client.initSDK(QStringLiteral("1400000001"), {}).ok());
    QStringList received;
    client.addAdvancedMsgListener([&](const ImMessage& message) { received << message.customData.value_or(QString()); });
    std::optional<ImResult> loggedIn;
    client.login(QStringLiteral("1-sp_desk"), QStringLiteral("sig"), [&](const ImResult& result) { loggedIn = result; });
    ASSERT_TRUE(processEventsUntil([&] { return loggedIn.has_value(); }, 30000));
    ASSERT_TRUE(loggedIn->ok()) << loggedIn->desc.toStdString();

    // The relay goes away and comes back on its address: notices reach the device again.
    relay = Result<std::unique_ptr<standin::RelayServer>>(Error{QStringLiteral("stopped")});
    // The old relay was dropped in a separate step before this. Assigned directly, the new one
    // would be started while the old one still held the port.
    relay = startRelay(port);
    ASSERT_TRUE(relay.ok()) << relay.error().message.toStdString();
    const auto noticeArrives = [&](const QString& notice) {
        // A notice sent before the client is back would be lost, so it is sent every 200
        // milliseconds until one arrives. The timer is local, so the sending ends when the
        // function returns.
        QTimer resend;  // delivered only once the device is logged in again
        QObject::connect(&resend, &QTimer::timeout, [&] { relay.value()->sendFromBackend(QStringLiteral("1-sp_desk"), notice); });
        resend.start(200);
        return processEventsUntil([&] { return received.contains(notice); }, 30000);
    };
    EXPECT_TRUE(noticeArrives(QStringLiteral("after the restart")));

    std::optional<ImResult> loggedOut;
    client.logout([&](const ImResult& result) { loggedOut = result; });
    ASSERT_TRUE(processEventsUntil([&] { return loggedOut.has_value(); }, 30000));
    // The relay is restarted again, so that a client still trying to reconnect after its logout
    // would find it.
    relay = Result<std::unique_ptr<standin::RelayServer>>(Error{QStringLiteral("stopped")});
    relay = startRelay(port);
    ASSERT_TRUE(relay.ok());
    // The condition never holds, so this runs the event loop for the full 2.5 seconds and gives
    // such a client its chance to return.
    processEventsUntil([] { return false; }, 2500);  // longer than the first reconnect delay
    // Sent once, with half a second to arrive: by now a client that had come back would be logged
    // in and get it.
    relay.value()->sendFromBackend(QStringLiteral("1-sp_desk"), QStringLiteral("after the logout"));
    processEventsUntil([] { return false; }, 500);
    EXPECT_FALSE(received.contains(QStringLiteral("after the logout"))) << "a logged-out client stays away";
}

}  // namespace
}  // namespace qm::test
