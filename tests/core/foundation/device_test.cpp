/*
 * Covers the Device record: reading and writing it as JSON, the rules for each field, and the
 * operations on finished records. Most JSON tests start from validDeviceJson and change what they
 * are about, so a refusal can be traced to that change. fromJson refuses a record as a whole when
 * a field breaks its rule, with an error that names the key. Two notions of sameness are kept
 * apart: isSameDevice compares identity alone, while == takes in the rest of the record, such as
 * state and the order of addresses.
 */
#include "core/foundation/device.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qm {
namespace {

// A complete record with its keys in the order toJson writes them, which the text comparison below
// relies on. Each call returns a new object, so tests may alter it freely.
OrderedJson validDeviceJson() {
    return OrderedJson::parse(R"({"did":"sp_1","ip":"192.168.1.7","version":"2.0","port":53317,"https":true,
        "fingerprint":"AB","alias":"Clever Mango","deviceModel":"macOS","deviceType":"desktop","download":true,
        "connectType":"qrScan","state":1,"allIps":["192.168.1.7","10.0.0.2"],"uuid":"u-1"})");
}

TEST(DeviceJson, ReadsEveryFieldAndWritesAllFourteenKeysInOrder) {
    const Result<Device> device = Device::fromJson(validDeviceJson());
    ASSERT_TRUE(device.ok()) << device.error().message.toStdString();
    EXPECT_EQ(device->did, QStringLiteral("sp_1"));
    EXPECT_EQ(device->port, 53317);
    EXPECT_EQ(device->connectType, ConnectionType::qrScan);
    EXPECT_EQ(device->allIps, (QStringList{QStringLiteral("192.168.1.7"), QStringLiteral("10.0.0.2")}));
    // Compares the texts, so a changed key order fails as well as a changed value.
    EXPECT_EQ(device->toJson().dump(), validDeviceJson().dump());

    // Missing optional values are written as null; their keys are not left out. The placeholders
    // "-" and -1 and the empty fingerprint and alias must also survive being read back.
    Device bare;
    bare.ip = QStringLiteral("-");
    bare.version = QStringLiteral("2.0");
    bare.port = -1;
    EXPECT_EQ(bare.toJson().dump(),
              R"({"did":null,"ip":"-","version":"2.0","port":-1,"https":false,"fingerprint":"","alias":"",)"
              R"("deviceModel":null,"deviceType":"desktop","download":false,"connectType":null,"state":null,)"
              R"("allIps":null,"uuid":null})");
    EXPECT_EQ(Device::fromJson(bare.toJson()).value(), bare);
}

// One change to the valid record and whether it is still accepted. The value is parsed as JSON, so
// a text carries its own quotes: "5" is a number here. The name becomes part of the test's name,
// so it must be unique and made of letters, digits and underscores.
struct DeviceCase {
    const char* name;
    const char* key;
    const char* value;  // JSON text, or nullptr to remove the key
    bool accepted;
};

// Lets GoogleTest print a case by its name; it would otherwise show the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const DeviceCase& c) { return out << c.name; }

class DeviceFieldRules : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceFieldRules, AcceptOrRejectTheWholeRecord) {
    const DeviceCase& c = GetParam();
    OrderedJson json = validDeviceJson();
    // A null pointer removes the key, which is not the same as the JSON text "null": a record may
    // have to refuse one and accept the other.
    if (c.value) json[c.key] = OrderedJson::parse(c.value);
    else json.erase(c.key);
    const Result<Device> device = Device::fromJson(json);
    EXPECT_EQ(device.ok(), c.accepted) << (device.ok() ? "" : device.error().message.toStdString());
    if (!device.ok()) {
        EXPECT_TRUE(device.error().message.contains(QString::fromLatin1(c.key)));
    }
}

// An ip must be plain dotted IPv4 without port or leading zeros, and each part at most 255; "-" is
// the one other form accepted here. download and deviceModel may be absent, and connectType and
// state may be null. Being optional does not excuse a wrong type: "yes" for download or 5 for did
// still refuses the record.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceFieldRules,
    ::testing::Values(DeviceCase{"ipMissing", "ip", nullptr, false}, DeviceCase{"ipNumber", "ip", "7", false},
                      DeviceCase{"ipHostName", "ip", R"("evil.example")", false},
                      DeviceCase{"ipWithPort", "ip", R"("10.0.0.2:80")", false},
                      DeviceCase{"ipOctetTooBig", "ip", R"("10.0.0.256")", false},
                      DeviceCase{"ipLeadingZero", "ip", R"("10.0.0.07")", false},
                      DeviceCase{"ipV6", "ip", R"("::1")", false},
                      DeviceCase{"ipPlaceholder", "ip", R"("-")", true},
                      DeviceCase{"versionMissing", "version", nullptr, false},
                      DeviceCase{"portMissing", "port", nullptr, false},
                      DeviceCase{"portText", "port", R"("53317")", false},
                      DeviceCase{"portFloat", "port", "1.5", false},
                      DeviceCase{"httpsMissing", "https", nullptr, false},
                      DeviceCase{"httpsNumber", "https", "1", false},
                      DeviceCase{"fingerprintNull", "fingerprint", "null", false},
                      DeviceCase{"aliasMissing", "alias", nullptr, false},
                      DeviceCase{"deviceTypeMissing", "deviceType", nullptr, false},
                      DeviceCase{"deviceTypeUnknown", "deviceType", R"("toaster")", false},
                      DeviceCase{"deviceTypeWrongCase", "deviceType", R"("Desktop")", false},
                      DeviceCase{"downloadMissing", "download", nullptr, true},
                      DeviceCase{"downloadText", "download", R"("yes")", false},
                      DeviceCase{"connectTypeNull", "connectType", "null", true},
                      DeviceCase{"connectTypeUnknown", "connectType", R"("wire")", false},
                      DeviceCase{"stateNull", "state", "null", true},
                      DeviceCase{"stateText", "state", R"("1")", false},
                      DeviceCase{"allIpsNumbers", "allIps", "[1,2]", false},
                      DeviceCase{"allIpsText", "allIps", R"("10.0.0.2")", false},
                      DeviceCase{"didNumber", "did", "5", false},
                      DeviceCase{"deviceModelMissing", "deviceModel", nullptr, true},
                      DeviceCase{"uuidNumber", "uuid", "5", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceJson, OptionalKeysKeepTheirDefaultsAndForeignAddressesAreDropped) {
    OrderedJson json = validDeviceJson();
    json.erase("download");
    json["connectType"] = nullptr;
    // Texts in allIps that are not IPv4 addresses are dropped, and the others keep their order.
    // This is milder than the rule for ip, and than the rule for entries that are not texts: [1,2]
    // refuses the whole record.
    json["allIps"] = OrderedJson::parse(R"(["10.0.0.2","evil.example","fe80::1","10.0.0.3"])");
    const Result<Device> device = Device::fromJson(json);
    ASSERT_TRUE(device.ok());
    // The sample record says true, so false can only be the default.
    EXPECT_FALSE(device->download);
    EXPECT_FALSE(device->connectType.has_value());
    EXPECT_EQ(device->allIps, (QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3")}));

    EXPECT_FALSE(Device::fromJson(OrderedJson::array()).ok());
    EXPECT_FALSE(Device::fromJson(OrderedJson("text")).ok());
}

// Builds a record that differs from a default one in the two identifying fields alone.
Device identifiedDevice(std::optional<QString> did, QString fingerprint) {
    Device d;
    d.did = std::move(did);
    d.fingerprint = std::move(fingerprint);
    return d;
}

TEST(DeviceOperations, SameDeviceByFingerprintThenDeviceId) {
    EXPECT_TRUE(identifiedDevice(QStringLiteral("sp_1"), QStringLiteral("A")).isSameDevice(identifiedDevice(QStringLiteral("sp_1"), QStringLiteral("B"))));
    EXPECT_TRUE(identifiedDevice(QStringLiteral("sp_1"), QString()).isSameDevice(identifiedDevice(QStringLiteral("sp_2"), QString())));
    EXPECT_FALSE(identifiedDevice(std::nullopt, QStringLiteral("A")).isSameDevice(identifiedDevice(std::nullopt, QStringLiteral("B"))));
    EXPECT_FALSE(identifiedDevice(QStringLiteral("sp_1"), QStringLiteral("A")).isSameDevice(identifiedDevice(QStringLiteral("sp_2"), QStringLiteral("B"))));
}

// Two records are one device by the same fingerprint, or by the same device id when it is
// not empty: records without an id must never merge by it.
TEST(DeviceOperations, SameDeviceTable) {
    struct Case {
        const char* name;
        std::optional<QString> firstDid;
        QString firstFingerprint;
        std::optional<QString> secondDid;
        QString secondFingerprint;
        bool same;
    };
    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    // In the rows about missing or empty ids the fingerprints differ, so the id alone could make a
    // match. Two empty ids are equal as texts and must still give false.
    const Case cases[] = {
        {"same fingerprint, different ids", QStringLiteral("sp_1"), a, QStringLiteral("sp_2"), a, true},
        {"same id, different fingerprints", QStringLiteral("sp_1"), a, QStringLiteral("sp_1"), b, true},
        {"both ids empty", QString(), a, QString(), b, false},
        {"one id empty, one missing", QString(), a, std::nullopt, b, false},
        {"both ids missing", std::nullopt, a, std::nullopt, b, false},
        {"different ids and fingerprints", QStringLiteral("sp_1"), a, QStringLiteral("sp_2"), b, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(identifiedDevice(c.firstDid, c.firstFingerprint).isSameDevice(identifiedDevice(c.secondDid, c.secondFingerprint)), c.same);
        // Asked the other way round as well, since the answer must not depend on which record is
        // asked.
        EXPECT_EQ(identifiedDevice(c.secondDid, c.secondFingerprint).isSameDevice(identifiedDevice(c.firstDid, c.firstFingerprint)), c.same);
    }
}

TEST(DeviceOperations, AddressListsValidityAndTypeConversion) {
    Device d;
    d.ip = QStringLiteral("10.0.0.1");
    d.port = 53317;
    // With an empty list the ip itself is shown; with entries they are joined by commas.
    d.allIps = QStringList{};
    EXPECT_EQ(d.showAllIPs(), QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(d.hasMultiIPs());
    d.allIps = QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")};
    EXPECT_EQ(d.showAllIPs(), QStringLiteral("10.0.0.1,10.0.0.2"));
    EXPECT_TRUE(d.hasMultiIPs());
    EXPECT_TRUE(d.isValidDevice());

    Device placeholder = d;
    // Address and port change together here; the next record shows that a port of -1 is enough to
    // make a real address invalid.
    placeholder.ip = QStringLiteral("-");
    placeholder.port = 0;
    EXPECT_FALSE(placeholder.isValidDevice());
    Device noPort = d;
    noPort.port = -1;
    EXPECT_FALSE(noPort.isValidDevice());

    EXPECT_EQ(Device::toIPList(QStringLiteral("10.0.0.1,10.0.0.2")),
              (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")}));
    EXPECT_EQ(Device::toIPList(QStringLiteral("10.0.0.1")), QStringList{QStringLiteral("10.0.0.1")});
    EXPECT_EQ(Device::toIPList(std::nullopt), QStringList{});
    // An empty text splits into one empty entry, whereas a missing text gives an empty list.
    EXPECT_EQ(Device::toIPList(QString()), QStringList{QString()});

    // Case does not matter here and an unknown name becomes unknown, unlike in fromJson, which
    // refuses both "Desktop" and "toaster".
    EXPECT_EQ(convertDeviceType(QStringLiteral("DESKTOP")), DeviceType::desktop);
    EXPECT_EQ(convertDeviceType(QStringLiteral("fridge")), DeviceType::unknown);
    EXPECT_EQ(enumText(ConnectionType::loginAuto), QStringLiteral("ConnectionType.loginAuto"));
    // The enumerator ends in an underscore because auto is a C++ keyword; the name given out drops
    // it.
    EXPECT_EQ(enumName(ConnectionType::auto_), QStringLiteral("auto"));
}

TEST(DeviceOperations, EqualityAndHashCoverEveryFieldIncludingState) {
    Device online = Device::fromJson(validDeviceJson()).value();
    Device offline = online;
    // The sample's state is 1. Records that differ in state alone are unequal, though they are
    // still the same device.
    offline.state = -1;
    EXPECT_NE(online, offline);
    Device reordered = online;
    reordered.allIps = QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("192.168.1.7")};
    EXPECT_NE(online, reordered);
    Device copy = online;
    EXPECT_EQ(copy, online);
    // Equal records must hash equally, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(copy), qHash(online));
    EXPECT_TRUE(online.toString().startsWith(QStringLiteral("Device(did: sp_1, ip: 192.168.1.7,")));
}

}  // namespace
}  // namespace qm
