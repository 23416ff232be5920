#include "core/cloud/cloud_device.h"
#include "core/cloud/cloud_message_store.h"
#include "core/cloud/msg_file_data.h"
#include "core/db/cloud_msg_data.h"
#include "core/foundation/digest.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

constexpr const char* kFile =
    R"({"fileId":"f1","msgId":"m1","fileName":"a.pdf","fileType":12,"fileSize":5,"noWait":true,)"
    R"("maxDownloadTimes":10,"isUpload":true,"getUrl":null,"putUrl":"https://s3/put","fileLocalPath":"/tmp/a.pdf"})";

constexpr const char* kMessage =
    R"({"msgId":"m1","msgType":0,"sourceType":1,"msgData":"hi","timestamp":1700000000123,)"
    R"("senderDeviceId":"sp_a","receiverDeviceId":"sp_b","chatSearchKey":"k"})";

TEST(MsgFileData, WritesElevenKeysInOrderAndReadsThemBack) {
    const Result<MsgFileData> file = MsgFileData::fromJson(OrderedJson::parse(kFile));
    ASSERT_TRUE(file.ok()) << file.error().message.toStdString();
    EXPECT_EQ(file->toJson().dump(), OrderedJson::parse(kFile).dump());
    EXPECT_EQ(file->toJson().size(), 11u);

    const OrderedJson bare = MsgFileData{}.toJson();
    for (const char* key : {"isUpload", "getUrl", "putUrl", "fileLocalPath"}) EXPECT_TRUE(bare.at(key).is_null()) << key;
}

TEST(MsgFileData, ReadingRules) {
    struct Case {
        const char* key;
        const char* value;  // nullptr: removed
        bool accepted;
    };
    const Case cases[] = {
        {"fileId", nullptr, false},        {"msgId", "null", false},         {"fileName", "3", false},
        {"fileType", R"("12")", false},    {"fileSize", nullptr, false},     {"noWait", "1", false},
        {"maxDownloadTimes", nullptr, false}, {"isUpload", nullptr, true},   {"isUpload", R"("yes")", false},
        {"getUrl", nullptr, true},         {"putUrl", "null", true},         {"fileLocalPath", "7", false},
    };
    for (const Case& c : cases) {
        OrderedJson json = OrderedJson::parse(kFile);
        if (c.value) json[c.key] = OrderedJson::parse(c.value);
        else json.erase(c.key);
        EXPECT_EQ(MsgFileData::fromJson(json).ok(), c.accepted) << c.key << " = " << (c.value ? c.value : "(removed)");
    }
}

TEST(MsgFileData, TypeCodes) {
    const std::pair<qint64, FileType> read[] = {{10, FileType::image}, {11, FileType::video}, {12, FileType::pdf},
                                                {13, FileType::text},  {14, FileType::apk},   {400, FileType::other},
                                                {0, FileType::other},  {15, FileType::other}};
    for (const auto& [code, type] : read) {
        MsgFileData file;
        file.fileType = code;
        EXPECT_EQ(file.getFileTypeEnum(), type) << code;
        EXPECT_EQ(file.getFileTypeName(), fileTypeNameOf(type)) << code;
    }
    const std::pair<FileType, qint64> written[] = {{FileType::image, 10}, {FileType::video, 11}, {FileType::pdf, 12},
                                                   {FileType::text, 13},  {FileType::apk, 400},  {FileType::other, 400},
                                                   {FileType::direct, 400}};
    for (const auto& [type, code] : written) EXPECT_EQ(MsgFileData::fileTypeCode(type), code) << fileTypeNameOf(type).toStdString();
}

TEST(MsgFileData, LocalFileChecksAndDeletion) {
    MsgFileData file;
    EXPECT_FALSE(file.isFileExist());
    file.deleteFile();  // nothing to do, nothing raised

    const QTemporaryDir dir;
    file.fileLocalPath = dir.filePath(QStringLiteral("a.bin"));
    EXPECT_FALSE(file.isFileExist());
    file.deleteFile();
    QFile out(*file.fileLocalPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    EXPECT_TRUE(file.isFileExist());
    file.deleteFile();
    EXPECT_FALSE(QFile::exists(*file.fileLocalPath));

    file.fileLocalPath = dir.path();  // a folder is no file and is left alone
    EXPECT_FALSE(file.isFileExist());
    file.deleteFile();
    EXPECT_TRUE(QFile::exists(dir.path()));
}

TEST(FileMsgReqBody, RoundTripKeepsListOrder) {
    MsgFileData second = MsgFileData::fromJson(OrderedJson::parse(kFile)).value();
    second.fileId = QStringLiteral("f2");
    const FileMsgReqBody body{{MsgFileData::fromJson(OrderedJson::parse(kFile)).value(), second}};
    const Result<FileMsgReqBody> read = FileMsgReqBody::fromJson(OrderedJson::parse(body.toJsonText().toStdString()));
    ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
    EXPECT_EQ(*read, body);
    EXPECT_EQ(read->files.at(1).fileId, QStringLiteral("f2"));

    EXPECT_FALSE(FileMsgReqBody::fromJson(OrderedJson::parse(R"({"files":{}})")).ok());
    EXPECT_FALSE(FileMsgReqBody::fromJson(OrderedJson::parse(R"({"files":[{"fileId":"x"}]})")).ok());
    EXPECT_FALSE(FileMsgReqBody::fromJson(OrderedJson::parse("[]")).ok());
}

TEST(CloudMsgData, RoundTripAndDefaults) {
    const Result<CloudMsgData> message = CloudMsgData::fromJson(OrderedJson::parse(kMessage));
    ASSERT_TRUE(message.ok()) << message.error().message.toStdString();
    EXPECT_EQ(message->timestamp.toMSecsSinceEpoch(), 1700000000123);
    EXPECT_EQ(message->timestamp.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(message->toJson().dump(), OrderedJson::parse(kMessage).dump());

    for (const char* missing : {"sourceType", "chatSearchKey"}) {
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
        OrderedJson json = OrderedJson::parse(kMessage);
        json.erase(required);
        EXPECT_FALSE(CloudMsgData::fromJson(json).ok()) << required;
    }
}

TEST(CloudMsgData, LocalRowCarriesEveryField) {
    const CloudMsgData message = CloudMsgData::fromJson(OrderedJson::parse(kMessage)).value();
    const LocalMsgDataTbCompanion row = message.toLocalMsg(42, -1);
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

TEST(ConversationKey, SymmetricAndAll) {
    const QString a = QStringLiteral("sp_b1"), b = QStringLiteral("sp_a2");
    const QString key = generateConversationKey(a, b);
    EXPECT_EQ(key, generateConversationKey(b, a));
    EXPECT_EQ(key, Md5Utils::generateMd5(QStringLiteral("sp_a2|sp_b1")));
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key, key.toLower());
    EXPECT_EQ(generateConversationKey(a, QStringLiteral("all")), QStringLiteral("all"));
    EXPECT_EQ(generateConversationKey(QStringLiteral("all"), a), QStringLiteral("all"));
    EXPECT_EQ(generateConversationKey(a, a), Md5Utils::generateMd5(a + u'|' + a));
    // Upper-case letters sort before lower-case ones, as plain code units do.
    EXPECT_EQ(generateConversationKey(QStringLiteral("b"), QStringLiteral("B")), Md5Utils::generateMd5(QStringLiteral("B|b")));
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
    unnamed.deviceType = QStringLiteral("toaster");
    EXPECT_EQ(unnamed.toDevice().deviceType, DeviceType::unknown);
}

TEST(ImStateData, WritesDeviceAndToken) {
    Device device;
    device.did = QStringLiteral("sp_a");
    const OrderedJson json = ImStateData{device, QStringLiteral("sig")}.toJson();
    EXPECT_EQ(json.at("token"), "sig");
    EXPECT_EQ(json.at("device"), device.toJson());
}

}  // namespace
}  // namespace qm
