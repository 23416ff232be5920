/*
 * Checks the announcement that devices send to the multicast group, first its JSON form and then
 * how a received datagram is judged. readDatagram gets the bytes, the source address and the facts
 * about the listener, and sorts the datagram into peer, own or invalid. A peer outcome carries a
 * device and whether an answer is wanted, and an invalid one carries an error text. The tests
 * share one listener, one source address and one complete announcement.
 */
#include "core/lan/multicast_datagram.h"
#include "core/lan/multicast_dto.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

// Fingerprint, port and HTTPS flag of the receiving side. The peer below differs in all three, so
// a value taken from the wrong side is noticed.
const ListenerFacts kFacts{QStringLiteral("OWNFP"), 53317, false};
const QString kSource = QStringLiteral("10.77.0.12");

// Every field is set, and the values are positional, so they must follow the member order of the
// type. The address list contains kSource as its first entry.
MulticastDto peerDto() {
    return MulticastDto{QStringLiteral("sp_peer"), QStringLiteral("Peer"), QStringLiteral("2.0"),
                        QStringLiteral("Linux"), DeviceType::desktop, QStringLiteral("PEERFP"), 53318,
                        ProtocolType::https, true, true, true,
                        QStringList{QStringLiteral("10.77.0.12"), QStringLiteral("192.168.9.3")}};
}

// The bytes are compared as text, which fixes key order and spelling. Unset fields are written as
// null and keep their place.
TEST(MulticastDtoTest, WritesTwelveKeysInOrderAndReadsItBack) {
    const MulticastDto dto = peerDto();
    EXPECT_EQ(dto.toDatagram(),
              QByteArray(R"({"did":"sp_peer","alias":"Peer","version":"2.0","deviceModel":"Linux","deviceType":"desktop",)"
                         R"("fingerprint":"PEERFP","port":53318,"protocol":"https","download":true,"announcement":true,)"
                         R"("announce":true,"allIps":["10.77.0.12","192.168.9.3"]})"));
    EXPECT_EQ(MulticastDto::fromDatagram(dto.toDatagram()).value(), dto);

    const MulticastDto bare{std::nullopt, QStringLiteral("A"), {}, {}, {}, QStringLiteral("F"), {}, {}, {}, {}, {}, {}};
    EXPECT_EQ(bare.toDatagram(),
              QByteArray(R"({"did":null,"alias":"A","version":null,"deviceModel":null,"deviceType":null,"fingerprint":"F",)"
                         R"("port":null,"protocol":null,"download":null,"announcement":null,"announce":null,"allIps":null})"));
}

// The device's address is the one the datagram came from. The remaining values come from the
// announcement, and fields it does not know, such as state and uuid, stay unset.
TEST(MulticastDatagramTest, PeerDatagramBecomesADeviceAtItsSourceAddress) {
    const DatagramOutcome outcome = readDatagram(peerDto().toDatagram(), kSource, kFacts);
    // Fatal on purpose: outcome.peer is dereferenced next and is empty for other kinds.
    ASSERT_EQ(outcome.kind, DatagramOutcome::Kind::peer);
    const Device& device = *outcome.peer;
    EXPECT_EQ(device.ip, kSource);
    EXPECT_EQ(device.did, QStringLiteral("sp_peer"));
    EXPECT_EQ(device.port, 53318);
    EXPECT_TRUE(device.https);
    EXPECT_TRUE(device.download);
    EXPECT_EQ(device.fingerprint, QStringLiteral("PEERFP"));
    EXPECT_EQ(device.allIps, (QStringList{QStringLiteral("10.77.0.12"), QStringLiteral("192.168.9.3")}));
    EXPECT_FALSE(device.connectType);
    EXPECT_FALSE(device.state);
    EXPECT_FALSE(device.uuid);
    EXPECT_TRUE(outcome.wantsAnswer);
}

// Alias and fingerprint alone are enough for a peer. Port 40000 and HTTPS differ from kFacts,
// which shows that they are borrowed from the listener passed in, whereas version, device type and
// download have fixed defaults. Without a flag no answer is wanted.
TEST(MulticastDatagramTest, MissingValuesFallBackToTheListenersOwn) {
    const QByteArray bytes = R"({"alias":"Bare","fingerprint":"X"})";
    const ListenerFacts httpsFacts{QStringLiteral("OWNFP"), 40000, true};
    const DatagramOutcome outcome = readDatagram(bytes, kSource, httpsFacts);
    ASSERT_EQ(outcome.kind, DatagramOutcome::Kind::peer);
    EXPECT_EQ(outcome.peer->port, 40000);
    EXPECT_TRUE(outcome.peer->https);
    EXPECT_EQ(outcome.peer->version, QStringLiteral("2.0"));
    EXPECT_EQ(outcome.peer->deviceType, DeviceType::desktop);
    EXPECT_FALSE(outcome.peer->download);
    EXPECT_FALSE(outcome.wantsAnswer);
}

// The two flags are joined by "or", and null or a missing key counts as false.
TEST(MulticastDatagramTest, EitherFlagAsksForAnAnswer) {
    const struct {
        const char* flags;
        bool wantsAnswer;
    } cases[] = {
        {R"("announcement":true,"announce":false)", true},  {R"("announcement":false,"announce":true)", true},
        {R"("announcement":false,"announce":false)", false}, {R"("announcement":null,"announce":null)", false},
        {R"("announcement":true)", true},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = QByteArray(R"({"alias":"P","fingerprint":"X",)") + c.flags + "}";
        const DatagramOutcome outcome = readDatagram(bytes, kSource, kFacts);
        ASSERT_EQ(outcome.kind, DatagramOutcome::Kind::peer) << c.flags;
        EXPECT_EQ(outcome.wantsAnswer, c.wantsAnswer) << c.flags;
    }
}

// The did, alias and port here are still the peer's, so the fingerprint alone decides. No device
// is handed out, which keeps a listener from finding itself.
TEST(MulticastDatagramTest, OwnDatagramIsRecognisedByFingerprint) {
    MulticastDto own = peerDto();
    own.fingerprint = kFacts.fingerprint;
    const DatagramOutcome outcome = readDatagram(own.toDatagram(), kSource, kFacts);
    EXPECT_EQ(outcome.kind, DatagramOutcome::Kind::own);
    EXPECT_FALSE(outcome.peer);
}

// Whatever arrives on the group, the reader answers with an error text and never throws.
TEST(MulticastDatagramTest, HostileDatagramsAreRejectedWithAReason) {
    // Nesting this deep could exhaust the stack of a parser or destructor that recurses. The
    // second form hides it in did behind a valid alias and fingerprint, so the check cannot stop
    // at the outermost value.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepObject = R"({"alias":"A","fingerprint":"F","did":)" + std::string(50000, '[') +
                                   std::string(50000, ']') + "}";
    // A long but acceptable alias followed by a fingerprint of the wrong type, so size does not
    // excuse the type check.
    const std::string huge = R"({"alias":")" + std::string(65000, 'x') + R"(","fingerprint":7})";
    // Most rows keep alias and fingerprint valid and spoil a single value, so a field whose type
    // is not checked would turn its row into a peer. An optional field of the wrong type rejects
    // the whole datagram and does not fall back to a default. The binary row passes its length
    // because it contains zero bytes.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not JSON", QByteArray("hello")},
        {"binary", QByteArray("\x00\xff\x13\x37\x00\x01", 6)},
        {"invalid UTF-8 in a text", QByteArray("{\"alias\":\"\xc3\x28\",\"fingerprint\":\"F\"}")},
        {"array", QByteArray(R"([{"alias":"A","fingerprint":"F"}])")},
        {"JSON null", QByteArray("null")},
        {"truncated", QByteArray(R"({"alias":"A","fingerprint":)")},
        {"alias missing", QByteArray(R"({"fingerprint":"F"})")},
        {"fingerprint missing", QByteArray(R"({"alias":"A"})")},
        {"alias a number", QByteArray(R"({"alias":1,"fingerprint":"F"})")},
        {"fingerprint null", QByteArray(R"({"alias":"A","fingerprint":null})")},
        {"did an object", QByteArray(R"({"alias":"A","fingerprint":"F","did":{}})")},
        {"version a number", QByteArray(R"({"alias":"A","fingerprint":"F","version":2.0})")},
        {"unknown device type", QByteArray(R"({"alias":"A","fingerprint":"F","deviceType":"toaster"})")},
        {"unknown protocol", QByteArray(R"({"alias":"A","fingerprint":"F","protocol":"ftp"})")},
        {"port a text", QByteArray(R"({"alias":"A","fingerprint":"F","port":"53317"})")},
        {"port a fraction", QByteArray(R"({"alias":"A","fingerprint":"F","port":53317.5})")},
        {"download a text", QByteArray(R"({"alias":"A","fingerprint":"F","download":"true"})")},
        {"announce a number", QByteArray(R"({"alias":"A","fingerprint":"F","announce":1})")},
        {"allIps a text", QByteArray(R"({"alias":"A","fingerprint":"F","allIps":"10.0.0.1"})")},
        {"allIps with a number", QByteArray(R"({"alias":"A","fingerprint":"F","allIps":["10.0.0.1",5]})")},
        {"deeply nested", QByteArray::fromStdString(deep)},
        {"deeply nested value", QByteArray::fromStdString(deepObject)},
        {"huge with a wrong type", QByteArray::fromStdString(huge)},
    };
    for (const auto& c : cases) {
        const DatagramOutcome outcome = readDatagram(c.bytes, kSource, kFacts);
        EXPECT_EQ(outcome.kind, DatagramOutcome::Kind::invalid) << c.name;
        EXPECT_FALSE(outcome.error.isEmpty()) << c.name;
        EXPECT_FALSE(outcome.peer) << c.name;
    }
}

// The two places are treated differently. An IPv6 source makes the whole datagram invalid, while
// unsuitable entries in allIps are dropped one by one: of three, the IPv4 address stays, and the
// host name and "::1" go.
TEST(MulticastDatagramTest, OnlyPlainIpv4SourcesAndAddressesAreTaken) {
    EXPECT_EQ(readDatagram(peerDto().toDatagram(), QStringLiteral("fe80::1"), kFacts).kind,
              DatagramOutcome::Kind::invalid);
    const QByteArray bytes = R"({"alias":"A","fingerprint":"F","allIps":["10.0.0.1","evil.example","::1"]})";
    const DatagramOutcome outcome = readDatagram(bytes, kSource, kFacts);
    ASSERT_EQ(outcome.kind, DatagramOutcome::Kind::peer);
    EXPECT_EQ(outcome.peer->allIps, QStringList{QStringLiteral("10.0.0.1")});
}

}  // namespace
}  // namespace qm
