#include "core/i18n/file_type_names.h"
#include "core/lan/connect_dto.h"
#include "core/lan/discovery_dtos.h"
#include "core/lan/transfer_dtos.h"

#include "core/i18n/locale_settings.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

namespace qm {
namespace {

// One JSON case: the record's valid form with one key changed (nullptr value: key removed).
struct RecordCase {
    const char* name;
    std::function<bool(const OrderedJson&)> reads;  // true when the record is accepted
    const char* valid;
    const char* key;
    const char* value;
    bool accepted;
};

template <typename Dto>
std::function<bool(const OrderedJson&)> reader() {
    return [](const OrderedJson& json) { return Dto::fromJson(json).ok(); };
}
// The offer is read from its text.
std::function<bool(const OrderedJson&)> offerReader() {
    return [](const OrderedJson& json) { return PrepareUploadRequestDto::fromJsonBytes(jsonBytes(json)).ok(); };
}

constexpr const char* kInfo =
    R"({"alias":"A","version":"2.0","deviceModel":"m","deviceType":"mobile","fingerprint":"F","download":false,"did":"sp_1","allIps":["10.0.0.2"]})";
constexpr const char* kRegister =
    R"({"did":"sp_1","alias":"A","version":"2.0","deviceModel":"m","deviceType":"mobile","fingerprint":"F","port":53317,"protocol":"https","download":false,"allIps":null})";
constexpr const char* kFile = R"({"id":"f1","fileName":"a.png","size":3,"fileType":"image/png"})";
constexpr const char* kOffer =
    R"({"info":{"alias":"A","fingerprint":"F"},"files":{"f1":{"id":"f1","fileName":"a.png","size":3,"fileType":"image/png"}}})";
constexpr const char* kAnswer = R"({"sessionId":"s","files":{"f1":"t1"}})";
constexpr const char* kConnect =
    R"({"device":{"ip":"10.0.0.2","version":"2.0","port":1,"https":false,"fingerprint":"","alias":"A","deviceType":"web"},"connectionType":"input"})";

std::ostream& operator<<(std::ostream& out, const RecordCase& c) { return out << c.name; }

class RecordRules : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordRules, AcceptOrRejectTheWholeRecord) {
    const RecordCase& c = GetParam();
    const OrderedJson valid = OrderedJson::parse(c.valid);
    ASSERT_TRUE(c.reads(valid));
    OrderedJson json = valid;
    if (c.value) json[c.key] = OrderedJson::parse(c.value);
    else json.erase(c.key);
    EXPECT_EQ(c.reads(json), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordRules,
    ::testing::Values(
        RecordCase{"infoAliasMissing", reader<InfoDto>(), kInfo, "alias", nullptr, false},
        RecordCase{"infoAliasNull", reader<InfoDto>(), kInfo, "alias", "null", false},
        RecordCase{"infoVersionNumber", reader<InfoDto>(), kInfo, "version", "2", false},
        RecordCase{"infoUnknownDeviceType", reader<InfoDto>(), kInfo, "deviceType", R"("toaster")", true},
        RecordCase{"infoDeviceTypeNumber", reader<InfoDto>(), kInfo, "deviceType", "1", false},
        RecordCase{"infoDownloadText", reader<InfoDto>(), kInfo, "download", R"("no")", false},
        RecordCase{"infoAllIpsNumbers", reader<InfoDto>(), kInfo, "allIps", "[1]", false},
        RecordCase{"infoEverythingOptionalGone", reader<InfoDto>(), R"({"alias":"A"})", "x", nullptr, true},
        RecordCase{"registerFingerprintMissing", reader<RegisterDto>(), kRegister, "fingerprint", nullptr, false},
        RecordCase{"registerAliasNumber", reader<RegisterDto>(), kRegister, "alias", "1", false},
        RecordCase{"registerProtocolOther", reader<RegisterDto>(), kRegister, "protocol", R"("ftp")", false},
        RecordCase{"registerProtocolNull", reader<RegisterDto>(), kRegister, "protocol", "null", true},
        RecordCase{"registerPortText", reader<RegisterDto>(), kRegister, "port", R"("1")", false},
        RecordCase{"registerUnknownDeviceType", reader<RegisterDto>(), kRegister, "deviceType", R"("x")", true},
        RecordCase{"infoRegisterFingerprintMissing", reader<InfoRegisterDto>(), kRegister, "fingerprint", nullptr, true},
        RecordCase{"infoRegisterProtocolOther", reader<InfoRegisterDto>(), kRegister, "protocol", R"("ftp")", false},
        RecordCase{"fileIdMissing", reader<FileDto>(), kFile, "id", nullptr, false},
        RecordCase{"fileNameNumber", reader<FileDto>(), kFile, "fileName", "1", false},
        RecordCase{"fileSizeText", reader<FileDto>(), kFile, "size", R"("3")", false},
        RecordCase{"fileSizeMissing", reader<FileDto>(), kFile, "size", nullptr, false},
        RecordCase{"fileTypeMissing", reader<FileDto>(), kFile, "fileType", nullptr, false},
        RecordCase{"fileTypeUnknownName", reader<FileDto>(), kFile, "fileType", R"("blob")", true},
        RecordCase{"fileHashNumber", reader<FileDto>(), kFile, "hash", "1", false},
        RecordCase{"fileModifiedText", reader<FileDto>(), kFile, "lastModifiedMilli", R"("1")", false},
        RecordCase{"offerInfoMissing", offerReader(), kOffer, "info", nullptr, false},
        RecordCase{"offerInfoWithoutAlias", offerReader(), kOffer, "info", "{}", false},
        RecordCase{"offerFilesMissing", offerReader(), kOffer, "files", nullptr, false},
        RecordCase{"offerFilesList", offerReader(), kOffer, "files", "[]", false},
        RecordCase{"offerBrokenFile", offerReader(), kOffer, "files", R"({"f1":{"id":"f1"}})", false},
        RecordCase{"answerSessionMissing", reader<PrepareUploadResponseDto>(), kAnswer, "sessionId", nullptr, false},
        RecordCase{"answerTokenNumber", reader<PrepareUploadResponseDto>(), kAnswer, "files", R"({"f1":5})", false},
        RecordCase{"answerNothingAccepted", reader<PrepareUploadResponseDto>(), kAnswer, "files", "{}", true},
        RecordCase{"connectTypeMissing", reader<ConnectDto>(), kConnect, "connectionType", nullptr, false},
        RecordCase{"connectTypeUnknown", reader<ConnectDto>(), kConnect, "connectionType", R"("wire")", false},
        RecordCase{"connectDeviceMissing", reader<ConnectDto>(), kConnect, "device", nullptr, false},
        RecordCase{"connectDeviceHostName", reader<ConnectDto>(), kConnect, "device",
                   R"({"ip":"peer.local","version":"2.0","port":1,"https":false,"fingerprint":"","alias":"A","deviceType":"web"})",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WireRecords, InfoDtoDefaultsWhenTurnedIntoADevice) {
    const InfoDto info = InfoDto::fromJson(OrderedJson::parse(R"({"alias":"A","deviceType":"toaster"})")).value();
    EXPECT_EQ(info.deviceType, DeviceType::desktop);
    const InfoDto bare = InfoDto::fromJson(OrderedJson::parse(R"({"alias":"A"})")).value();
    EXPECT_FALSE(bare.deviceType.has_value());
    const Device device = bare.toDevice(QStringLiteral("10.0.0.2"), 53317, true);
    EXPECT_EQ(device.deviceType, DeviceType::desktop);
    EXPECT_EQ(device.version, QStringLiteral("2.0"));
    EXPECT_EQ(device.fingerprint, QString());
    EXPECT_TRUE(device.https);
    EXPECT_FALSE(device.connectType.has_value());
    EXPECT_EQ(bare.toJson().dump(),
              R"({"alias":"A","version":null,"deviceModel":null,"deviceType":null,"fingerprint":null,"download":null,"did":null,"allIps":null})");
}

TEST(WireRecords, RegisterDtoDevicesTakeTheRouteDefaultsAndDropForeignAddresses) {
    const RegisterDto dto = RegisterDto::fromJson(OrderedJson::parse(
        R"({"alias":"A","fingerprint":"F","allIps":["10.0.0.2","attacker.example"]})")).value();
    EXPECT_EQ(dto.allIps, QStringList{QStringLiteral("10.0.0.2")});
    const Device device = dto.toDevice(QStringLiteral("10.0.0.9"), 53318, true);
    EXPECT_EQ(device.ip, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(device.port, 53318);
    EXPECT_TRUE(device.https);
    EXPECT_EQ(device.connectType, ConnectionType::auto_);

    RegisterDto http = dto;
    http.protocol = ProtocolType::http;
    http.port = 1;
    EXPECT_FALSE(http.toDevice(QStringLiteral("10.0.0.9"), 53318, true).https);
    EXPECT_EQ(http.toDevice(QStringLiteral("10.0.0.9"), 53318, true).port, 1);

    const InfoRegisterDto info = InfoRegisterDto::fromJson(OrderedJson::parse(R"({"alias":"A"})")).value();
    const Device sender = info.toDevice(QStringLiteral("10.0.0.9"), 53317, false);
    EXPECT_EQ(sender.fingerprint, QString());
    EXPECT_FALSE(sender.connectType.has_value());
    EXPECT_FALSE(sender.allIps.has_value());
}

TEST(WireRecords, InfoRegisterDtoDescribesThisDevice) {
    Device self;
    self.did = QStringLiteral("sp_1");
    self.alias = QStringLiteral("Me");
    self.version = QStringLiteral("2.0");
    self.fingerprint = QStringLiteral("F");
    self.port = 53317;
    self.https = true;
    EXPECT_EQ(InfoRegisterDto::fromDevice(self).toJson().dump(),
              R"({"did":"sp_1","alias":"Me","version":"2.0","deviceModel":null,"deviceType":"desktop","fingerprint":"F","port":53317,"protocol":"https","download":false})");
}

struct FileTypeCase {
    const char* wire;
    FileType expected;
};

TEST(WireRecords, FileTypeReadFromTheWire) {
    const FileTypeCase cases[] = {{"image/png", FileType::image}, {"IMAGE/PNG", FileType::other},
                                  {"image", FileType::image},     {"audio/mpeg", FileType::other},
                                  {"blob", FileType::other},      {"text/plain", FileType::text},
                                  {"video/mp4", FileType::video}, {"application/pdf", FileType::pdf},
                                  {"application/vnd.android.package-archive", FileType::apk},
                                  {"application/json", FileType::other}};
    for (const FileTypeCase& c : cases) {
        OrderedJson json = OrderedJson::parse(kFile);
        json["fileType"] = c.wire;
        EXPECT_EQ(FileDto::fromJson(json).value().fileType, c.expected) << c.wire;
    }
}

TEST(WireRecords, FileDtoWritesMimeOrKindAndOnlyPresentOptionalKeys) {
    struct Case {
        const char* fileName;
        FileType type;
        bool legacy;
        const char* written;
    };
    const Case cases[] = {{"clip.mp4", FileType::video, false, "video/mp4"},
                          {"clip.mp4", FileType::video, true, "video"},
                          {"photo.JPG", FileType::image, false, "image/jpeg"},
                          {"doc.pdf", FileType::pdf, false, "application/pdf"},
                          {"notes.txt", FileType::text, false, "text/plain"},
                          {"app.apk", FileType::apk, false, "application/vnd.android.package-archive"},
                          {"data.qmunknownext", FileType::other, false, "application/octet-stream"},
                          {"README", FileType::other, false, "application/octet-stream"}};
    for (const Case& c : cases) {
        FileDto dto{QStringLiteral("f1"), QString::fromLatin1(c.fileName), 3, c.type, {}, {}, {}, c.legacy};
        const OrderedJson json = dto.toJson();
        EXPECT_EQ(json.at("fileType"), c.written) << c.fileName;
        EXPECT_EQ(json.size(), 4u);
        if (!c.legacy) {
            EXPECT_EQ(fileTypeFromWire(QString::fromStdString(json.at("fileType"))), c.type) << c.fileName;
        }
    }
    FileDto full{QStringLiteral("f1"), QStringLiteral("a.txt"), 3, FileType::text, QStringLiteral("h"),
                 QStringLiteral("hello"), 1700000000000, false};
    EXPECT_EQ(full.toJson().dump(),
              R"({"id":"f1","fileName":"a.txt","size":3,"fileType":"text/plain","hash":"h","preview":"hello","lastModifiedMilli":1700000000000})");
    EXPECT_EQ(FileDto::fromJson(full.toJson()).value(), full);
}

TEST(WireRecords, OfferAndAnswerKeepTheirEntryOrder) {
    const char* offerText =
        R"({"info":{"did":null,"alias":"A","version":"2.0","deviceModel":null,"deviceType":"desktop","fingerprint":"F","port":53317,"protocol":"http","download":false},)"
        R"("files":{"z":{"id":"z","fileName":"z.txt","size":1,"fileType":"text/plain"},"a":{"id":"a","fileName":"a.txt","size":2,"fileType":"text/plain"}}})";
    const PrepareUploadRequestDto offer = PrepareUploadRequestDto::fromJsonBytes(offerText).value();
    ASSERT_EQ(offer.files.size(), 2u);
    EXPECT_EQ(offer.files[0].first, QStringLiteral("z"));
    EXPECT_EQ(offer.toJson().dump(), OrderedJson::parse(offerText).dump());
    EXPECT_EQ(offer.toJsonBytes(), QByteArray(OrderedJson::parse(offerText).dump().c_str()));

    const PrepareUploadResponseDto answer =
        PrepareUploadResponseDto::fromJson(OrderedJson::parse(R"({"sessionId":"S","files":{"b":"T2","a":"T1"}})")).value();
    EXPECT_EQ(answer.files, (FileTokenMap{{QStringLiteral("b"), QStringLiteral("T2")}, {QStringLiteral("a"), QStringLiteral("T1")}}));
    EXPECT_EQ(answer.toJsonBytes(), R"({"sessionId":"S","files":{"b":"T2","a":"T1"}})");
    EXPECT_FALSE(answer.toString().contains(QStringLiteral("T1")));
    EXPECT_FALSE(answer.toString().contains(QStringLiteral("S,")));

    const Result<FileTokenMap> legacy = PrepareUploadResponseDto::fromLegacyJson(OrderedJson::parse(R"({"a":"T1"})"));
    ASSERT_TRUE(legacy.ok());
    EXPECT_EQ(legacy->size(), 1u);
    EXPECT_FALSE(PrepareUploadResponseDto::fromLegacyJson(OrderedJson::parse(R"({"a":1})")).ok());
}

// The offer's text is written file by file; it must be the text of the whole tree, whatever the
// names hold and however many files there are.
TEST(WireRecords, OfferTextWrittenPieceByPieceMatchesItsTree) {
    const InfoRegisterDto info{QStringLiteral("sp_1"), QStringLiteral("A \"quoted\" alias"), QStringLiteral("2.0"), {},
                               DeviceType::desktop, QStringLiteral("F"), 53317, ProtocolType::https, true};
    const auto file = [](const QString& id, const QString& name) {
        return std::pair{id, FileDto{id, name, 7, FileType::other, {}, QStringLiteral("line\nbreak"), 5, false}};
    };
    const std::vector<FileDtoMap> lists{
        {},
        {file(QStringLiteral("f1"), QStringLiteral("plain.txt"))},
        {file(QStringLiteral("f\"1"), QStringLiteral("back\\slash \"q\".bin")),
         file(QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u65e5\u672c/\U0001F600\t.png")),
         file(QStringLiteral("f3"), QStringLiteral("control\x01.txt"))},
    };
    for (const FileDtoMap& files : lists) {
        const PrepareUploadRequestDto offer{info, files};
        EXPECT_EQ(offer.toJsonBytes(), jsonBytes(offer.toJson())) << files.size() << " files";
    }
}

TEST(WireRecords, WriteOnlyRecordsAndConnectRoundTrip) {
    ReceiveRequestResponseDto share{InfoDto{QStringLiteral("Me"), QStringLiteral("2.0"), {}, DeviceType::desktop,
                                            QStringLiteral("F"), true, QStringLiteral("sp_1"), QStringList{}},
                                    QStringLiteral("S"),
                                    {{QStringLiteral("f"), FileDto{QStringLiteral("f"), QStringLiteral("a.pdf"), 9,
                                                                   FileType::pdf, {}, {}, {}, false}}}};
    EXPECT_EQ(share.toJson().dump(),
              R"({"info":{"alias":"Me","version":"2.0","deviceModel":null,"deviceType":"desktop","fingerprint":"F","download":true,"did":"sp_1","allIps":[]},)"
              R"("sessionId":"S","files":{"f":{"id":"f","fileName":"a.pdf","size":9,"fileType":"application/pdf"}}})");

    QRScanInfo qr{QStringLiteral("10.0.0.2"), 53317, false, QStringLiteral("2.0"),
                  {QStringLiteral("10.0.0.2"), QStringLiteral("192.168.1.4")}};
    EXPECT_EQ(qr.toJson().dump(),
              R"({"source":"kvo","type":"qr-connect","ip":"10.0.0.2","port":53317,"https":false,"version":"2.0","ips":["10.0.0.2","192.168.1.4"]})");

    const ConnectDto connect = ConnectDto::fromJson(OrderedJson::parse(kConnect)).value();
    EXPECT_EQ(connect.connectionType, ConnectionType::input);
    EXPECT_EQ(connect.device.deviceType, DeviceType::web);
    EXPECT_EQ(ConnectDto::fromJson(connect.toJson()).value(), connect);
}

TEST(FileTypeRules, MimeNamesStoredNamesAndExtensions) {
    EXPECT_EQ(fileTypeFromMimeType(QStringLiteral("IMAGE/PNG")), FileType::image);
    EXPECT_EQ(fileTypeFromMimeType(QStringLiteral("direct")), FileType::direct);
    EXPECT_EQ(fileTypeFromMimeType(QStringLiteral("my.app.apk")), FileType::apk);
    EXPECT_EQ(fileTypeFromMimeType(QStringLiteral("application/json")), FileType::text);
    EXPECT_EQ(fileTypeFromMimeType(QStringLiteral("application/zip")), FileType::other);
    EXPECT_EQ(fileTypeFromString(QStringLiteral("pdf")).value(), FileType::pdf);
    EXPECT_FALSE(fileTypeFromString(QStringLiteral("PDF")).ok());
    EXPECT_EQ(guessFileType(QStringLiteral("a.HEIC")), FileType::image);
    EXPECT_EQ(guessFileType(QStringLiteral("a.mov")), FileType::video);
    EXPECT_EQ(guessFileType(QStringLiteral("a.tar.apk")), FileType::apk);
    EXPECT_EQ(guessFileType(QStringLiteral("README")), FileType::other);
    EXPECT_EQ(guessFileType(QStringLiteral("a.txt.zip")), FileType::other);
}

TEST(FileTypeRules, DisplayLabelsInEnglish) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    const std::pair<FileType, const char*> cases[] = {{FileType::image, "Images"}, {FileType::video, "Videos"},
                                                      {FileType::pdf, "PDF"},      {FileType::text, "Text file"},
                                                      {FileType::apk, "APK"},      {FileType::other, "File"},
                                                      {FileType::direct, "File"}};
    for (const auto& [type, label] : cases) EXPECT_EQ(fileTypeName(type).toStdString(), label);
}

}  // namespace
}  // namespace qm
