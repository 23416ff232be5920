/*
 * Checks the JSON form of a message's file record, its numeric type codes and its handling of the
 * local file, and then the list that wraps several records. The JSON tests start from one complete
 * sample, which is compared after a round trip or damaged one key at a time. The file test works
 * in a temporary folder.
 */
#include "core/lan/msg_file_data.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Complete and acceptable as it stands, so a test that changes one key knows that this key decided
// the result.
constexpr const char* kFile =
    R"({"fileId":"f1","msgId":"m1","fileName":"a.pdf","fileType":12,"fileSize":5,"noWait":true,)"
    R"("maxDownloadTimes":10,"isUpload":true,"getUrl":null,"putUrl":"https://s3/put","fileLocalPath":"/tmp/a.pdf"})";

TEST(MsgFileData, WritesElevenKeysInOrderAndReadsThemBack) {
    const Result<MsgFileData> file = MsgFileData::fromJson(OrderedJson::parse(kFile));
    ASSERT_TRUE(file.ok()) << file.error().message.toStdString();
    // Comparing the dumped text, not the parsed values, is what makes the key order part of the
    // check.
    EXPECT_EQ(file->toJson().dump(), OrderedJson::parse(kFile).dump());
    EXPECT_EQ(file->toJson().size(), 11u);

    // Optional values that are not set must appear as null, not vanish, or the object would have
    // fewer than eleven keys.
    const OrderedJson bare = MsgFileData{}.toJson();
    for (const char* key : {"isUpload", "getUrl", "putUrl", "fileLocalPath"}) EXPECT_TRUE(bare.at(key).is_null()) << key;
}

TEST(MsgFileData, ReadingRules) {
    struct Case {
        const char* key;
        const char* value;  // nullptr: removed
        bool accepted;
    };
    // The last four keys of the sample may be missing or null, but a value of the wrong type is
    // still refused. The others are required, and nothing is converted: the text "12" is no number
    // and 1 is no boolean.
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

// Reading and writing are not mirror images. Code 14 reads as apk, but apk is written as 400,
// which reads back as other.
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

// Walks through the states of the path in turn: unset, naming nothing, naming a file, naming a
// folder. Only an ordinary file counts as existing and is deleted.
TEST(MsgFileData, LocalFileChecksAndDeletion) {
    MsgFileData file;
    EXPECT_FALSE(file.isFileExist());
    file.deleteFile();  // nothing to do, nothing raised

    const QTemporaryDir dir;
    file.fileLocalPath = dir.filePath(QStringLiteral("a.bin"));
    EXPECT_FALSE(file.isFileExist());
    file.deleteFile();
    // Opening for writing is enough to create the file; it stays empty.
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

// The second record differs by its id alone, so a swapped order would show up.
TEST(FileMsgReqBody, RoundTripKeepsListOrder) {
    MsgFileData second = MsgFileData::fromJson(OrderedJson::parse(kFile)).value();
    second.fileId = QStringLiteral("f2");
    const FileMsgReqBody body{{MsgFileData::fromJson(OrderedJson::parse(kFile)).value(), second}};
    const Result<FileMsgReqBody> read = FileMsgReqBody::fromJson(OrderedJson::parse(body.toJsonText().toStdString()));
    ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
    EXPECT_EQ(*read, body);
    EXPECT_EQ(read->files.at(1).fileId, QStringLiteral("f2"));

    // An object in place of the list, an incomplete record inside it and a bare array must each
    // fail the whole read.
    EXPECT_FALSE(FileMsgReqBody::fromJson(OrderedJson::parse(R"({"files":{}})")).ok());
    EXPECT_FALSE(FileMsgReqBody::fromJson(OrderedJson::parse(R"({"files":[{"fileId":"x"}]})")).ok());
    EXPECT_FALSE(FileMsgReqBody::fromJson(OrderedJson::parse("[]")).ok());
}

}  // namespace
}  // namespace qm
