/*
 * Checks how cloud messages, cloud devices and the state sent for a device are turned into JSON
 * and back, and into the types used locally. The reading tests start from one complete JSON text
 * and spoil a single key per pass, so that a failure names the key responsible. The conversion
 * tests then follow a parsed record into a database row or a LAN device and check what is carried
 * over, defaulted or left out.
 */
#include "core/cloud/cloud_device.h"
#include "core/db/cloud_msg_data.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The round trip compares dumped texts, so the keys must stand in the order in which toJson writes
// them.
constexpr const char* kMessage =
    R"({"msgId":"m1","msgType":0,"sourceType":1,"msgData":"hi","timestamp":1700000000123,)"
    R"("senderDeviceId":"sp_a","receiverDeviceId":"sp_b","chatSearchKey":"k"})";

TEST(CloudMsgData, RoundTripAndDefaults) {
    const Result<CloudMsgData> message = CloudMsgData::fromJson(OrderedJson::parse(kMessage));
    ASSERT_TRUE(message.ok()) << message.error().message.toStdString();
    // The milliseconds have to survive: the final 123 would be lost if the value were read as
    // whole seconds.
    EXPECT_EQ(message->timestamp.toMSecsSinceEpoch(), 1700000000123);
    EXPECT_EQ(message->timestamp.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(message->toJson().dump(), OrderedJson::parse(kMessage).dump());

    for (const char* missing : {"sourceType", "chatSearchKey"}) {
        // A key that is absent and one that is null must read alike. The sample holds 1 and "k",
        // so the defaults 0 and "all" cannot be mistaken for values that were read.
        for (const bool asNull : {false, true}) {
            OrderedJson json = OrderedJson::parse(kMessage);
            if (asNull) json[missing] = nullptr;
            else json.erase(missing);
            const Result<CloudMsgData> read = CloudMsgData::fromJson(json);
            ASSERT_TRUE(read.ok()) << missing;
            EXPECT_EQ(read->sourceType, std::string(missing) == "sourceType" ? 0 : 1);
            EXPECT_EQ(read->chatSearchKey, std::string(missing) == "chatSearchKey" ? QStringLiteral("all") : QStringLiteral("k"));
        }
    }
    for (const char* required : {"msgId", "msgType", "msgData", "timestamp", "senderDeviceId", "receiverDeviceId"}) {
        // The text is parsed anew in each pass, so exactly one required key is missing at a time.
        OrderedJson json = OrderedJson::parse(kMessage);
        json.erase(required);
        EXPECT_FALSE(CloudMsgData::fromJson(json).ok()) << required;
    }
}

TEST(CloudMsgData, LocalRowCarriesEveryField) {
    const CloudMsgData message = CloudMsgData::fromJson(OrderedJson::parse(kMessage)).value();
    const LocalMsgDataTbCompanion row = message.toLocalMsg(42, -1);
    // The record carries no row id, so that field stays unset; the user id and the status come
    // from the two arguments.
    EXPECT_FALSE(row.id.has_value());
    EXPECT_EQ(row.msgId, message.msgId);
    EXPECT_EQ(row.msgType, 0);
    EXPECT_EQ(row.sourceType, 1);
    EXPECT_EQ(row.msgData, QStringLiteral("hi"));
    EXPECT_EQ(row.senderDeviceId, QStringLiteral("sp_a"));
    EXPECT_EQ(row.receiverDeviceId, QStringLiteral("sp_b"));
    EXPECT_EQ(row.chatSearchKey, QStringLiteral("k"));
    EXPECT_EQ(row.timestamp, message.timestamp);
    EXPECT_EQ(row.userId, 42);
    EXPECT_EQ(row.status, -1);
}

constexpr const char* kCloudDevice =
    R"({"id":7,"uuid":"u-1","did":"sp_a","ip":"10.0.0.2","version":"2.0","port":53317,"https":true,)"
    R"("fingerprint":"AB","alias":"Desk","deviceModel":"Linux","deviceType":"Desktop","allIps":"10.0.0.2,10.0.0.3","userId":3})";

TEST(CloudDevice, ReadsEveryKeyRequiredAndConverts) {
    const Result<CloudDevice> device = CloudDevice::fromJson(OrderedJson::parse(kCloudDevice));
    ASSERT_TRUE(device.ok()) << device.error().message.toStdString();
    EXPECT_EQ(device->toJson().dump(), OrderedJson::parse(kCloudDevice).dump());
    const OrderedJson complete = OrderedJson::parse(kCloudDevice);
    for (const auto& item : complete.items()) {
        // The loop walks over the complete object and changes a copy, so each pass has one null
        // key and the iteration is not disturbed.
        OrderedJson json = complete;
        json[item.key()] = nullptr;
        // A device that reported no model is listed without one; every other key is required.
        if (item.key() == "deviceModel") {
            const Result<CloudDevice> withoutModel = CloudDevice::fromJson(json);
            ASSERT_TRUE(withoutModel.ok());
            EXPECT_EQ(withoutModel->deviceModel, QString());
        } else {
            EXPECT_FALSE(CloudDevice::fromJson(json).ok()) << item.key();
        }
    }

    // The type text "Desktop" becomes an enum value. The address list and the uuid are dropped
    // although the cloud record has both.
    const Device lan = device->toDevice();
    EXPECT_EQ(lan.did, QStringLiteral("sp_a"));
    EXPECT_EQ(lan.deviceType, DeviceType::desktop);
    EXPECT_EQ(lan.port, 53317);
    EXPECT_TRUE(lan.https);
    EXPECT_EQ(lan.deviceModel, QStringLiteral("Linux"));
    EXPECT_FALSE(lan.download);
    EXPECT_FALSE(lan.allIps.has_value());
    EXPECT_FALSE(lan.uuid.has_value());

    CloudDevice unnamed = *device;
    // A type name that is not known must not fail the conversion; the device is kept with the type
    // unknown.
    unnamed.deviceType = QStringLiteral("toaster");
    EXPECT_EQ(unnamed.toDevice().deviceType, DeviceType::unknown);
}

TEST(ImStateData, WritesDeviceAndToken) {
    Device device;
    device.did = QStringLiteral("sp_a");
    // The device is nested exactly as its own toJson writes it, beside the token.
    const OrderedJson json = ImStateData{device, QStringLiteral("sig")}.toJson();
    EXPECT_EQ(json.at("token"), "sig");
    EXPECT_EQ(json.at("device"), device.toJson());
}

}  // namespace
}  // namespace qm
