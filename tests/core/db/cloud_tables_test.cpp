// Cloud messages, their files, the chat-view converter and the cloud-drive transfer records.
#include "core/db/clipboard_content_tb.h"
#include "core/db/local_file_msg_dao.h"
#include "core/db/local_msg_dao.h"
#include "core/db/local_msg_data_companion_converter.h"
#include "core/db/pan_entity_dao.h"
#include "db_test_support.h"

#include <QFile>

namespace qm::test {
namespace {

// Checks how cloud messages, their files and cloud-drive transfers are saved, listed and deleted,
// and how their rows turn into maps, text and JSON. Small builder functions supply complete
// records, and a test then varies only the fields it is about. Messages and files are saved by
// upsert: the first save returns the new key, a repeated one the number of rows changed. The
// message and file tables are linked only by the msgId text. This fixed time is the base for the
// timestamps, so expected values can be written as offsets from it.
const QDateTime kTime = QDateTime::fromSecsSinceEpoch(1700000000);

// The body is derived from msgId, so a row can be matched to the message that wrote it.
// secondsAfter moves the timestamp on from kTime, which is how the paging tests set the order.
CloudMsgData cloudMessage(const QString& msgId, const QString& key, qint64 secondsAfter = 0) {
    return {.msgId = msgId, .msgType = 0, .sourceType = 1, .msgData = QStringLiteral("body of ") + msgId,
            .timestamp = kTime.addSecs(secondsAfter), .senderDeviceId = QStringLiteral("sp_a"),
            .receiverDeviceId = QStringLiteral("sp_b"), .chatSearchKey = key};
}

class LocalMsgDaoTest : public DatabaseTest {};

// The second save differs in user, body, key, time and status, yet only the status may go from 0
// to 1. User 7, the first body and key "k" must survive, so a message that arrives again cannot
// overwrite the stored one.
TEST_F(LocalMsgDaoTest, ASecondSaveChangesOnlyTheStatus) {
    LocalMsgDao dao(database());
    const qint64 id = valueOf(await(dao.saveCloudMsg(7, cloudMessage(QStringLiteral("msg-0001"), QStringLiteral("k")), 0)));
    EXPECT_GT(id, 0);
    CloudMsgData changed = cloudMessage(QStringLiteral("msg-0001"), QStringLiteral("other"), 99);
    changed.msgData = QStringLiteral("another body");
    EXPECT_EQ(valueOf(await(dao.saveCloudMsg(8, changed, 1))), 1);

    const auto row = valueOf(await(dao.getByMsgId(QStringLiteral("msg-0001"))));
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (LocalMsgDataTbData{id, QStringLiteral("msg-0001"), 0, 1, QStringLiteral("body of msg-0001"),
                                        QStringLiteral("sp_a"), QStringLiteral("sp_b"), QStringLiteral("k"), kTime, 7, 1}));
}

// msgId is what an upsert uses to recognise an existing message, and the column has no default, so
// a companion without it must be refused.
TEST_F(LocalMsgDaoTest, AnUpsertWithoutItsKeyFails) {
    LocalMsgDao dao(database());
    EXPECT_FALSE(await(dao.saveLocalMsg({.msgType = 0, .msgData = QStringLiteral("x"), .timestamp = kTime,
                                         .userId = 1, .status = 1}))
                     .ok());
}

// The 25 messages lie at kTime plus 0 to 24 seconds. Offset 10 skips 24 down to 15, so the page
// runs from 14 down to 5, and offset 20 leaves only five.
TEST_F(LocalMsgDaoTest, PagesHoldTenOfOneUsersConversationNewestFirst) {
    LocalMsgDao dao(database());
    for (int i = 0; i < 25; ++i) {
        valueOf(await(dao.saveCloudMsg(7, cloudMessage(QStringLiteral("msg-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("k"), i), 1)));
    }
    // These two are newer than all the others. If the filter on user or key were missing, they
    // would come first and push the expected page along by one or two places.
    valueOf(await(dao.saveCloudMsg(8, cloudMessage(QStringLiteral("other-user"), QStringLiteral("k"), 1000), 1)));
    valueOf(await(dao.saveCloudMsg(7, cloudMessage(QStringLiteral("other-key"), QStringLiteral("j"), 1000), 1)));

    const auto second = valueOf(await(dao.getList(QStringLiteral("k"), 10, 7)));
    ASSERT_EQ(second.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(second[i].timestamp, kTime.addSecs(14 - i));  // 11th to 20th newest
    EXPECT_EQ(valueOf(await(dao.getList(QStringLiteral("k"), 20, 7))).size(), 5u);
    EXPECT_EQ(valueOf(await(dao.getList(QStringLiteral("k"), 0, 8))).size(), 1u);
}

// All 15 timestamps are equal, so ordering by time alone would leave the order open and two pages
// might overlap. The insertion order has to break the tie: offset 0 gives burst-14 to burst-05,
// and offset 10 gives burst-04 to burst-00.
TEST_F(LocalMsgDaoTest, MessagesOfOneSecondPageInTheOrderTheyWereWrittenWithoutRepeats) {
    LocalMsgDao dao(database());
    // A burst of texts sent within one second: paging must neither repeat nor skip one.
    for (int i = 0; i < 15; ++i) {
        valueOf(await(dao.saveCloudMsg(7, cloudMessage(QStringLiteral("burst-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("k")), 1)));
    }
    auto rows = valueOf(await(dao.getList(QStringLiteral("k"), 0, 7)));
    const auto rest = valueOf(await(dao.getList(QStringLiteral("k"), 10, 7)));
    // Joining both pages lets one loop find a repeat, a gap or a wrong order, even at the border
    // between them.
    rows.insert(rows.end(), rest.begin(), rest.end());
    ASSERT_EQ(rows.size(), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(rows[i].msgId, QStringLiteral("burst-%1").arg(14 - i, 2, 10, QLatin1Char('0')));
}

// A caller of getList cannot tell a failed query from an empty conversation, as both give a
// successful empty list. The log record is the only difference, so its level, text and error are
// pinned here.
TEST_F(LocalMsgDaoTest, AFailedPageIsLoggedAndEmptyWhileAnEmptyConversationLogsNothing) {
    LocalMsgDao dao(database());
    LogCapture logs;
    EXPECT_TRUE(valueOf(await(dao.getList(QStringLiteral("none"), 0, 1))).empty());
    EXPECT_TRUE(logs.records(QStringLiteral("LocalMsgDao")).empty());

    // Dropping the table from outside makes the next query fail inside SQLite, whose error names
    // the table. That name is what the last check looks for.
    sqliteShell(databaseFile(), QStringLiteral("DROP TABLE local_msg_data_tb;\n"));
    EXPECT_TRUE(valueOf(await(dao.getList(QStringLiteral("none"), 0, 1))).empty());
    const auto records = logs.records(QStringLiteral("LocalMsgDao"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::Info);
    EXPECT_EQ(records[0].message, QStringLiteral("getList error"));
    EXPECT_TRUE(records[0].error && records[0].error->contains(QStringLiteral("local_msg_data_tb")));
}

// Columns left out of the companion are filled in by the table: source type 0, an empty sender,
// and "all" for both receiver and search key.
TEST_F(LocalMsgDaoTest, ARowInsertedWithoutOptionalColumnsTakesTheirDefaults) {
    LocalMsgDao dao(database());
    valueOf(await(dao.saveLocalMsg({.msgId = QStringLiteral("msg-0001"), .msgType = 1, .msgData = QStringLiteral("{}"),
                                    .timestamp = kTime, .userId = 3, .status = 0})));
    const auto row = valueOf(await(dao.getByMsgId(QStringLiteral("msg-0001"))));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->sourceType, 0);
    EXPECT_EQ(row->senderDeviceId, QString());
    EXPECT_EQ(row->receiverDeviceId, QStringLiteral("all"));
    EXPECT_EQ(row->chatSearchKey, QStringLiteral("all"));
    EXPECT_EQ(valueOf(await(dao.deleteByMsgId(QStringLiteral("msg-0001")))), 1);
    EXPECT_TRUE(valueOf(await(dao.getAll())).empty());
}

// maxDownloadTimes, putUrl and fileHandleState are left out on purpose, so that the first save
// shows their defaults.
LocalFileMsgTbCompanion cloudFile(const QString& fileId, const QString& msgId) {
    return {.fileId = fileId, .msgId = msgId, .fileName = QStringLiteral("a.png"), .fileType = 10, .fileSize = 42,
            .noWait = true, .getUrl = QString(), .fileLocalPath = QStringLiteral("/f/a.png"), .isUpload = false,
            .percent = 0.25, .fileHandleMsg = QString()};
}

class LocalFileMsgDaoTest : public DatabaseTest {};

// Only slots present in the companion are written on the second save. Fields left out, such as the
// file name and size, keep their stored values instead of falling back to defaults.
TEST_F(LocalFileMsgDaoTest, ASecondSaveRewritesEveryPresentSlot) {
    LocalFileMsgDao dao(database());
    const qint64 id = valueOf(await(dao.saveLocalFileMsg(cloudFile(QStringLiteral("file-01"), QStringLiteral("msg-0001")))));
    const auto first = valueOf(await(dao.getByFileId(QStringLiteral("file-01"))));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->maxDownloadTimes, 10);
    EXPECT_EQ(first->fileHandleState, 0);
    EXPECT_EQ(first->putUrl, std::nullopt);

    // putUrl and fileHandleState can be null in the table, so a slot of theirs has three states:
    // absent, present with null, and present with a value. The explicit optional around 2 fills
    // the inner level.
    EXPECT_EQ(valueOf(await(dao.saveLocalFileMsg({.fileId = QStringLiteral("file-01"),
                                                  .putUrl = QStringLiteral("https://put"),
                                                  .percent = 0.75,
                                                  .fileHandleState = std::optional<qint64>(2)}))),
              1);
    // Starting from the first row and changing three fields makes the comparison cover the whole
    // row, including its unchanged id.
    auto expected = *first;
    expected.putUrl = QStringLiteral("https://put");
    expected.percent = 0.75;
    expected.fileHandleState = 2;
    EXPECT_EQ(valueOf(await(dao.getByFileId(QStringLiteral("file-01")))), expected);
    EXPECT_EQ(expected.id, id);
}

TEST_F(LocalFileMsgDaoTest, FilesAreListedAndDeletedByMessageAndByKey) {
    LocalFileMsgDao files(database());
    LocalMsgDao messages(database());
    valueOf(await(messages.saveCloudMsg(1, cloudMessage(QStringLiteral("msg-0001"), QStringLiteral("k")), 1)));
    for (const char* id : {"file-01", "file-02"}) valueOf(await(files.saveLocalFileMsg(cloudFile(QString::fromUtf8(id), QStringLiteral("msg-0001")))));
    // No message msg-0002 was saved, yet its file is accepted: a file row does not need its
    // message to exist. It also has to survive the deletion by msg-0001.
    const qint64 other = valueOf(await(files.saveLocalFileMsg(cloudFile(QStringLiteral("file-03"), QStringLiteral("msg-0002")))));

    EXPECT_EQ(valueOf(await(files.getList(QStringLiteral("msg-0001")))).size(), 2u);
    EXPECT_EQ(valueOf(await(files.deleteAllByMsgId(QStringLiteral("msg-0001")))), 2);
    EXPECT_TRUE(valueOf(await(messages.getByMsgId(QStringLiteral("msg-0001")))));  // the message stays
    EXPECT_EQ(valueOf(await(files.deleteById(other))), 1);
    EXPECT_TRUE(valueOf(await(files.getAll())).empty());
}

// The round trip must return an equal companion, and that includes the id staying absent: the map
// has 10 keys for the table's 11 columns. The timestamp stays a QDateTime in the map and is not
// turned into a number or text.
TEST(LocalMsgDataCompanionConverter, RoundTripsAndFillsMissingOptionalKeys) {
    const LocalMsgDataCompanionConverter converter;
    const LocalMsgDataTbCompanion message = cloudMessage(QStringLiteral("msg-0001"), QStringLiteral("k")).toLocalMsg(9, 1);
    const auto map = converter.toJson(message);
    ASSERT_TRUE(map.ok());
    EXPECT_EQ(map->keys().size(), 10);
    EXPECT_EQ(map->value(QStringLiteral("timestamp")).typeId(), QMetaType::QDateTime);
    EXPECT_EQ(converter.fromJson(*map).value(), message);

    // Two optional keys are removed and a third holds a null variant, and both forms must read
    // alike. The fallback is 0 or empty text, so a missing chatSearchKey does not become the "all"
    // that the table would supply.
    QVariantMap sparse = *map;
    sparse.remove(QStringLiteral("sourceType"));
    sparse.remove(QStringLiteral("chatSearchKey"));
    sparse.insert(QStringLiteral("senderDeviceId"), QVariant());
    const auto read = converter.fromJson(sparse);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->sourceType, 0);
    EXPECT_EQ(read->chatSearchKey, QString());
    EXPECT_EQ(read->senderDeviceId, QString());

    // Each required key is tried twice, first missing and then holding a string list, which is the
    // wrong type for all six. Neither case may fall back to a default. Starting from a fresh copy
    // of the map keeps the failures independent.
    for (const char* key : {"msgId", "msgType", "msgData", "timestamp", "userId", "status"}) {
        QVariantMap broken = *map;
        broken.remove(QString::fromUtf8(key));
        EXPECT_FALSE(converter.fromJson(broken).ok()) << key;
        broken.insert(QString::fromUtf8(key), QVariant(QStringList{}));
        EXPECT_FALSE(converter.fromJson(broken).ok()) << key;
    }
    // Writing is as strict as reading: a companion that has only its msgId is refused, because the
    // other required fields are absent.
    EXPECT_FALSE(converter.toJson({.msgId = QStringLiteral("msg-0001")}).ok());
}

class PanEntityDaoTest : public DatabaseTest {};

// Both paths are optional, since a transfer may be recorded without either of them. The remaining
// fields are fixed, so records differ only by path.
PanLocalEntity transfer(std::optional<QString> panPath, std::optional<QString> localPath) {
    return {.fileName = QStringLiteral("a.pdf"), .fileType = QStringLiteral("application/pdf"), .fileSize = 5,
            .webdavClientId = QStringLiteral("drive-1"), .panPath = std::move(panPath), .localPath = std::move(localPath),
            .timestamp = kTime};
}

// The drive path is not unique: two rows share /docs/a.pdf. getByPanPath returns both, while the
// single lookup settles on the first row written.
TEST_F(PanEntityDaoTest, RecordsAreFoundByDrivePath) {
    PanEntityDao dao(database());
    const qint64 first = valueOf(await(dao.addRecord(transfer(QStringLiteral("/docs/a.pdf"), QStringLiteral("/l/a.pdf")).toCompanion())));
    valueOf(await(dao.addRecord(transfer(QStringLiteral("/docs/a.pdf"), QStringLiteral("/l/b.pdf")).toCompanion())));
    valueOf(await(dao.addRecord(transfer(std::nullopt, std::nullopt).toCompanion())));

    EXPECT_EQ(valueOf(await(dao.getByPanPath(QStringLiteral("/docs/a.pdf")))).size(), 2u);
    const auto record = valueOf(await(dao.getPanLocalEntity(QStringLiteral("/docs/a.pdf"))));
    ASSERT_TRUE(record);
    // The entity does not carry the row's key; its id stays 0. Use the value returned by
    // addRecord, as the delete below does, to address a row.
    EXPECT_EQ(record->id, 0);
    EXPECT_EQ(record->webdavClientId, QStringLiteral("drive-1"));
    EXPECT_EQ(record->timestamp, kTime);
    EXPECT_TRUE(valueOf(await(dao.getByPanPath(QStringLiteral("/nothing")))).empty());
    EXPECT_FALSE(valueOf(await(dao.getPanLocalEntity(QStringLiteral("/nothing")))));
    // A whole folder at once: each path gets what it gets alone.
    const auto records = valueOf(await(dao.getPanLocalEntities(
        {QStringLiteral("/nothing"), QStringLiteral("/docs/a.pdf"), QStringLiteral("/docs/a.pdf")})));
    // Answers match the request by position. The unknown path keeps its place as an empty entry,
    // and a path asked for twice is answered twice, so callers can pair paths and records by
    // index.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FALSE(records[0]);
    for (const std::size_t i : {1u, 2u}) {
        ASSERT_TRUE(records[i]) << i;
        EXPECT_EQ(records[i]->localPath, QStringLiteral("/l/a.pdf")) << "the first row, " << i;
        EXPECT_EQ(records[i]->timestamp, kTime) << i;
    }
    EXPECT_TRUE(valueOf(await(dao.getPanLocalEntities({}))).empty());

    // The transfer saved without paths is found by asking for the empty path, and its local path
    // also reads back as empty text.
    const auto withoutPath = valueOf(await(dao.getByPanPath(QString())));
    ASSERT_EQ(withoutPath.size(), 1u);
    EXPECT_EQ(withoutPath[0].localPath, QString());
    EXPECT_EQ(valueOf(await(dao.deleteById(first))), 1);
    EXPECT_EQ(valueOf(await(dao.getAll())).size(), 2u);
}

// Only one slash is taken off, so "/a/b//" keeps one of its two. A missing path stays missing and
// is not turned into empty text.
TEST(PanLocalEntity, LocalFilePathLosesOneTrailingSlash) {
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> cases{
        {QStringLiteral("/a/b/"), QStringLiteral("/a/b")},
        {QStringLiteral("/a/b//"), QStringLiteral("/a/b/")},
        {QStringLiteral("/a/b"), QStringLiteral("/a/b")},
        {QString(), QString()},
        {std::nullopt, std::nullopt}};
    for (const auto& [localPath, expected] : cases) EXPECT_EQ(transfer(std::nullopt, localPath).getLocalFilePath(), expected);
}

// The answer comes from the disk at the time of the call, so the same path changes from true to
// false once the file is removed. Empty and missing paths count as no file.
TEST_F(PanEntityDaoTest, LocalFileExistsOnlyWhileTheFileIsThere) {
    const QString path = homePath() + QStringLiteral("/kept.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(transfer(std::nullopt, path).isLocalFileExist());
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(transfer(std::nullopt, path).isLocalFileExist());
    EXPECT_FALSE(transfer(std::nullopt, QString()).isLocalFileExist());
    EXPECT_FALSE(transfer(std::nullopt, std::nullopt).isLocalFileExist());
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Pins both written forms down to the character, including field order. getUrl and putUrl show the
// difference between empty and null: the text has nothing after "getUrl:" but "null" for putUrl,
// and the JSON has "" and null.
TEST(RowForms, TextAndJsonListEveryFieldInColumnOrder) {
    const LocalFileMsgTbData row{7, QStringLiteral("file-01"), QStringLiteral("msg-0001"), QStringLiteral("a.png"), 10, 42,
                                 true, 10, QString(), std::nullopt, QStringLiteral("/f/a.png"), false, 0.5,
                                 std::optional<qint64>(2), QStringLiteral("done")};
    EXPECT_EQ(textForm(row),
              QStringLiteral("LocalFileMsgTbData(id: 7, fileId: file-01, msgId: msg-0001, fileName: a.png, fileType: 10, "
                             "fileSize: 42, noWait: true, maxDownloadTimes: 10, getUrl: , putUrl: null, fileLocalPath: "
                             "/f/a.png, isUpload: false, percent: 0.5, fileHandleState: 2, fileHandleMsg: done)"));
    EXPECT_EQ(toJson(row).dump(),
              R"({"id":7,"fileId":"file-01","msgId":"msg-0001","fileName":"a.png","fileType":10,"fileSize":42,"noWait":true,)"
              R"("maxDownloadTimes":10,"getUrl":"","putUrl":null,"fileLocalPath":"/f/a.png","isUpload":false,"percent":0.5,)"
              R"("fileHandleState":2,"fileHandleMsg":"done"})");

    const ClipboardContentTbData clip{1, QStringLiteral("x"), QDateTime::fromSecsSinceEpoch(1700000000), QStringLiteral("s"), false};
    // JSON gives times in milliseconds, so 1700000000 seconds becomes 1700000000000. The database
    // column holds whole seconds, so the two numbers must not be mixed.
    EXPECT_EQ(toJson(clip)["createTime"], 1700000000000LL);
}

}  // namespace
}  // namespace qm::test
