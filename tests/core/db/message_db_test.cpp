// The LAN history table and its writer.
#include "core/db/message_db.h"
#include "db_test_support.h"

namespace qm::test {
namespace {

// Checks the LAN history table against a real database file. Records of three kinds go in through
// the save functions of MessageDB, come back as rows through MessageEntityDao, and are compared by
// fields, count and order. Each test starts from its own empty file. The save helpers wait for
// their answer, so a save is finished before the next line runs; only a test that collects futures
// itself has several under way. Some tests go round the save path, with addRecord or the sqlite3
// command, to get rows that saving would not leave.
class MessageDbTest : public DatabaseTest {
protected:
    // Made on first use, since database() has an object to give only after SetUp. Later calls
    // return the same DAO, so a test must not call reopen() between two uses: that replaces the
    // database object this one was made with.
    MessageEntityDao& dao() {
        if (!dao_) dao_ = std::make_unique<MessageEntityDao>(database());
        return *dao_;
    }
    std::vector<MessageEntityTbData> rows() { return valueOf(await(dao().getList())); }
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper:
    // the failure is recorded, but the test's next line still runs.
    void save(const DirectMessageRecord& entry) { ASSERT_TRUE(await(MessageDB::saveTxtMessage(dao(), entry)).ok()); }
    void save(const ReceivedFileRecord& entry) { ASSERT_TRUE(await(MessageDB::saveFileReceiveMessage(dao(), entry)).ok()); }
    void save(const SentFileRecord& entry) { ASSERT_TRUE(await(MessageDB::saveFileSendMessage(dao(), entry)).ok()); }

private:
    std::unique_ptr<MessageEntityDao> dao_;
};

const QDateTime kRecordTime = QDateTime::fromSecsSinceEpoch(1700000000);

ReceivedFileRecord received(const QString& id, const QString& path) {
    return {.id = id, .fileName = QStringLiteral("photo.png"), .fileType = QStringLiteral("image"),
            .mediaId = QStringLiteral("media-1"), .path = path, .savedToGallery = true, .fileSize = 1234,
            .senderAlias = QStringLiteral("Phone"), .senderDeviceId = QStringLiteral("sp_peer"), .timestamp = kRecordTime};
}

TEST_F(MessageDbTest, ASecondSaveOfAnIdReplacesItsRowWithANewerKey) {
    save(received(QStringLiteral("a"), QStringLiteral("/r/one")));
    const qint64 firstKey = rows().at(0).entityId;
    save(received(QStringLiteral("a"), QStringLiteral("/r/two")));

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    // The replacement is a new row and not an update in place. AUTOINCREMENT never hands out a
    // used key again, so the key grows even though the table held only this one row.
    EXPECT_GT(stored[0].entityId, firstKey);
    EXPECT_EQ(stored[0].path, QStringLiteral("/r/two"));
}

// The saves are queued without waiting in between. The index on id is not unique, so SQLite itself
// would accept twenty rows; one row is left only if each save finds and replaces the former one
// before the next begins. Path 19 shows that the last one issued wins.
TEST_F(MessageDbTest, SavesOfOneIdIssuedTogetherLeaveOneRow) {
    std::vector<Future<Status>> pending;
    for (int i = 0; i < 20; ++i) pending.push_back(MessageDB::saveFileReceiveMessage(dao(), received(QStringLiteral("same"), QString::number(i))));
    for (const auto& future : pending) EXPECT_TRUE(await(future).ok());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].path, QStringLiteral("19"));
}

// The id alone decides what is replaced, not the kind: the text saved first gives way to the sent
// file.
TEST_F(MessageDbTest, TheThreeKindsShareOneIdSpace) {
    save(DirectMessageRecord{.id = QStringLiteral("shared"), .messageType = 1, .data = QStringLiteral("hello")});
    save(SentFileRecord{.id = QStringLiteral("shared"), .fileName = QStringLiteral("doc.pdf"), .fileType = QStringLiteral("pdf"),
                        .path = QStringLiteral("/s/doc.pdf"), .fileSize = 9, .receiverAlias = QStringLiteral("Laptop"),
                        .receiverDeviceId = QStringLiteral("sp_laptop"), .timestamp = kRecordTime});
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].msgEntityType, QStringLiteral("fileSend"));
}

TEST_F(MessageDbTest, EachKindIsStoredInItsColumns) {
    const DirectMessageRecord text{.id = QStringLiteral("t"), .messageType = 2, .data = QStringLiteral("aGk="),
                                   .senderAlias = QStringLiteral("A"), .senderDeviceId = QStringLiteral("da"),
                                   .receiverAlias = QStringLiteral("B"), .receiverDeviceId = QStringLiteral("db"),
                                   .status = -1, .timestamp = kRecordTime, .base64Encoded = true};
    const SentFileRecord sent{.id = QStringLiteral("s"), .fileName = QStringLiteral("v.mp4"), .fileType = QStringLiteral("video"),
                              .fileSize = 77, .receiverAlias = QStringLiteral("B"), .timestamp = kRecordTime};
    save(text);
    save(sent);
    save(received(QStringLiteral("r"), QStringLiteral("/r/p.png")));

    const auto stored = rows();  // ordered by id descending: t, s, r
    ASSERT_EQ(stored.size(), 3u);
    // The key comes from the stored row because SQLite assigns it. A text has no file, so the file
    // columns are empty, and the size 4 is the length of the stored string, counted as it stands
    // and not decoded.
    EXPECT_EQ(stored[0], (MessageEntityTbData{stored[0].entityId, QStringLiteral("txt"), QStringLiteral("t"), QString(), QString(),
                                              QString(), QString(), false, 4, QStringLiteral("aGk="), -1, 2, true,
                                              QStringLiteral("A"), QStringLiteral("da"), QStringLiteral("B"),
                                              QStringLiteral("db"), kRecordTime}));
    EXPECT_EQ(stored[1], (MessageEntityTbData{stored[1].entityId, QStringLiteral("fileSend"), QStringLiteral("s"),
                                              QStringLiteral("v.mp4"), QStringLiteral("video"), QString(), QString(), false,
                                              77, QString(), 0, 0, false, QString(), QString(), QStringLiteral("B"),
                                              QString(), kRecordTime}));
    EXPECT_EQ(stored[2], (MessageEntityTbData{stored[2].entityId, QStringLiteral("fileReceive"), QStringLiteral("r"),
                                              QStringLiteral("photo.png"), QStringLiteral("image"), QStringLiteral("media-1"),
                                              QStringLiteral("/r/p.png"), true, 1234, QString(), 0, 0, false,
                                              QStringLiteral("Phone"), QStringLiteral("sp_peer"), QString(), QString(), kRecordTime}));
}

TEST_F(MessageDbTest, AReceivedEntryWithoutOptionalValuesReadsBackWithEmptyTexts) {
    save(ReceivedFileRecord{.id = QStringLiteral("r"), .fileName = QStringLiteral("f.bin"), .fileType = QStringLiteral("other"),
                            .fileSize = 1, .senderAlias = QStringLiteral("Phone"), .timestamp = kRecordTime});
    const auto entry = MessageEntityDao::toReceiveHistoryEntry(rows().at(0));
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(entry->mediaId, QString());
    EXPECT_EQ(entry->path, QString());
    EXPECT_EQ(entry->senderDeviceId, QString());
    EXPECT_EQ(*entry, (ReceivedFileRecord{QStringLiteral("r"), QStringLiteral("f.bin"), QStringLiteral("other"), QString(),
                                          QString(), false, 1, QStringLiteral("Phone"), QString(), kRecordTime}));
}

// The column takes any text, so the check happens on conversion: an unknown type gives an error
// result, not a default kind. The row needs no database for this.
TEST_F(MessageDbTest, ARowWhoseFileTypeNamesNoKindCannotBecomeAnEntry) {
    MessageEntityTbData row;
    row.fileType = QStringLiteral("spreadsheet");
    EXPECT_FALSE(MessageEntityDao::toReceiveHistoryEntry(row).ok());
}

// The second text has 5 units but 6 bytes in UTF-8; the third is a single character outside the
// basic plane, which UTF-16 writes as a pair, hence 2. The last is counted as the 8 characters
// stored.
TEST_F(MessageDbTest, ATextsFileSizeIsItsLengthInUtf16Units) {
    const std::vector<std::pair<QString, qint64>> cases{
        {QString(), 0}, {QStringLiteral("caf\u00e9s"), 5}, {QStringLiteral("\U0001F600"), 2}, {QStringLiteral("aGVsbG8="), 8}};
    for (size_t i = 0; i < cases.size(); ++i) {
        save(DirectMessageRecord{.id = QString::number(i), .data = cases[i].first});
        const auto row = valueOf(await(dao().getByMsgId(QString::number(i))));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->fileSize, cases[i].second) << cases[i].first.toStdString();
        EXPECT_EQ(row->data, cases[i].first);
    }
}

TEST_F(MessageDbTest, GetListSortsByIdTextAndKeepsTheHighestHundredThousand) {
    EXPECT_TRUE(rows().empty());
    // The shell writes to a table that must already be there, and opening the file is what makes
    // it.
    touch();
    // 100,003 rows written straight into the file: ids "a0" .. "a100002", plus b2, b10, a9 dated oldest.
    sqliteShell(databaseFile(), QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 100002) "
        "INSERT INTO message_entity_tb (msg_entity_type, id, file_name, file_type, media_id, path, saved_to_gallery, "
        "file_size, data, status, message_type, base64_encoded, sender_alias, sender_device_id, receiver_alias, "
        "receiver_device_id, timestamp) SELECT 'fileSend', 'c' || i, 'f', 'other', '', '', 0, 1, '', 0, 0, 0, '', '', '', '', "
        "2000000000 - i FROM n;\n"));
    for (const char* id : {"b2", "b10", "a9"}) save(SentFileRecord{.id = QString::fromUtf8(id), .timestamp = kRecordTime});

    // 100,006 rows are stored and six fall away: a9, b10, b2, c0, c1 and c10, the lowest by text.
    // c99999 comes first because 9 sorts above the 1 of c100002. The order is not by time: c0 has
    // the latest timestamp, 2000000000, and is cut off.
    const auto listed = rows();
    ASSERT_EQ(listed.size(), 100'000u);
    EXPECT_EQ(listed.front().id, QStringLiteral("c99999"));
    // The three short ids sort below every "c…" id and fall beyond the cap; check their order on a small table.
    sqliteShell(databaseFile(), QStringLiteral("DELETE FROM message_entity_tb WHERE id LIKE 'c%';\n"));
    const auto small = rows();
    ASSERT_EQ(small.size(), 3u);
    EXPECT_EQ(small[0].id, QStringLiteral("b2"));
    EXPECT_EQ(small[1].id, QStringLiteral("b10"));
    EXPECT_EQ(small[2].id, QStringLiteral("a9"));
}

TEST_F(MessageDbTest, ExistFileAnswersByExactPath) {
    EXPECT_FALSE(valueOf(await(MessageDB::existFile(dao(), QString()))));
    save(SentFileRecord{.id = QStringLiteral("s1"), .path = QStringLiteral("/d/a.txt"), .timestamp = kRecordTime});
    // Puts a second row with the same path beside the first; the answer must be true for two
    // matches as well as for one.
    ASSERT_TRUE(await(dao().addRecord(MessageDB::toCompanion(SentFileRecord{.id = QStringLiteral("s2"), .path = QStringLiteral("/d/a.txt"), .timestamp = kRecordTime}))).ok());

    EXPECT_TRUE(valueOf(await(MessageDB::existFile(dao(), QStringLiteral("/d/a.txt")))));
    EXPECT_FALSE(valueOf(await(MessageDB::existFile(dao(), QStringLiteral("/d/A.txt")))));
    EXPECT_FALSE(valueOf(await(MessageDB::existFile(dao(), QString()))));
    save(DirectMessageRecord{.id = QStringLiteral("t"), .data = QStringLiteral("x")});
    // A text row is stored with an empty path, so from now on the empty path is found. The same
    // question gave false while each row had a path.
    EXPECT_TRUE(valueOf(await(MessageDB::existFile(dao(), QString()))));
}

TEST_F(MessageDbTest, RemovingDeletesTheRowOfThatIdOnly) {
    save(DirectMessageRecord{.id = QStringLiteral("keep"), .data = QStringLiteral("x")});
    save(DirectMessageRecord{.id = QStringLiteral("drop"), .data = QStringLiteral("y")});
    EXPECT_TRUE(await(MessageDB::removeMessageByMsgId(dao(), QStringLiteral("drop"))).ok());
    // Removing an id that has no row counts as success, so callers need not look first.
    EXPECT_TRUE(await(MessageDB::removeMessageByMsgId(dao(), QStringLiteral("never-stored"))).ok());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, QStringLiteral("keep"));
}

// addRecord inserts without looking for the id, which is how two rows come to share one. A lookup
// by id expects at most one match and fails on two; saving and removing fail as well, before they
// change anything, as the two rows still holding x show.
TEST_F(MessageDbTest, TwoRowsWithOneIdMakeLookupsAndSavesFailWithoutChangingAnything) {
    const auto twin = MessageDB::toCompanion(DirectMessageRecord{.id = QStringLiteral("twin"), .data = QStringLiteral("x")});
    ASSERT_TRUE(await(dao().addRecord(twin)).ok());
    ASSERT_TRUE(await(dao().addRecord(twin)).ok());

    EXPECT_FALSE(await(dao().getByMsgId(QStringLiteral("twin"))).ok());
    EXPECT_FALSE(await(MessageDB::saveTxtMessage(dao(), {.id = QStringLiteral("twin"), .data = QStringLiteral("new")})).ok());
    EXPECT_FALSE(await(MessageDB::removeMessageByMsgId(dao(), QStringLiteral("twin"))).ok());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].data, QStringLiteral("x"));
    EXPECT_EQ(stored[1].data, QStringLiteral("x"));
}

TEST_F(MessageDbTest, FileManagerDeletesByEntityIdAndByMessageId) {
    save(SentFileRecord{.id = QStringLiteral("one"), .path = QStringLiteral("/p1"), .timestamp = kRecordTime});
    save(SentFileRecord{.id = QStringLiteral("two"), .path = QStringLiteral("/p2"), .timestamp = kRecordTime});
    const auto byPath = valueOf(await(dao().getByPath(QStringLiteral("/p1"))));
    ASSERT_TRUE(byPath);
    // The answer is the number of rows deleted, so the same key gives 1 and then 0; a missing row
    // is no error.
    EXPECT_EQ(valueOf(await(dao().deleteByEntityId(byPath->entityId))), 1);
    EXPECT_EQ(valueOf(await(dao().deleteByEntityId(byPath->entityId))), 0);
    EXPECT_EQ(valueOf(await(dao().deleteById(QStringLiteral("two")))), 1);
    EXPECT_TRUE(rows().empty());
}

}  // namespace
}  // namespace qm::test
