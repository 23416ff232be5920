// The file manager's list: built from the three tables, files that are gone pruned, overlapping
// refreshes, removals and the media list.
#include "core/db/db_test_support.h"
#include "core/db/local_file_msg_dao.h"
#include "core/db/local_msg_dao.h"
#include "core/db/message_db.h"
#include "core/db/message_entity_dao.h"
#include "core/db/pan_entity_dao.h"
#include "core/filemanager/file_manager_listing.h"
#include "core/filemanager/file_manager_notifier.h"
#include "core/lan/send_outcome.h"

#include <QFile>
#include <QTemporaryDir>

namespace qm::test {
namespace {

// Times in these tests are offsets from this fixed moment, so the newest-first order depends on
// the offsets given and not on when the test runs.
const QDateTime kTime = QDateTime::fromSecsSinceEpoch(1700000000);

// Keeps the order of the entries, so comparing the result with a list checks the sorting as well
// as which files are there.
QStringList names(const FileManagerState& state) {
    QStringList all;
    for (const FileManagerEntry& entry : state.entries) all << entry.name;
    return all;
}

// Tests write rows through the DAOs, let the notifier read them back through a real store, and
// then look at both its list and the rows left in the tables. The file helpers and the row helpers
// are separate, so a row can name a path that exists, one that doesn't, or one that another row
// names too.
class FileManagerDatabase : public DatabaseTest {
protected:
    // The notifier's store was built on the database, so it has to go before the base class takes
    // its own things down.
    void TearDown() override {
        notifier_.reset();
        DatabaseTest::TearDown();
    }

    // Makes a real file, closed again when the function returns. Its length is independent of the
    // size written in a row: cloud rows say 20 and drive rows 30 while the file has 10 bytes by
    // default.
    QString file(const QString& name, int bytes = 10) {
        const QString path = homePath() + u'/' + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(bytes, 'x'));
        return path;
    }
    // No helper creates the "gone" directory, so a path in it names a file that does not exist.
    QString missing(const QString& name) const { return homePath() + QStringLiteral("/gone/") + name; }

    // Waits until the record is stored, so a refresh started afterwards reads it. The outcome is
    // stored as its status code; the default, sent, is the one that gets a file listed.
    void lanFile(const QString& id, const QString& name, const QString& path, const QString& type, int secondsAfter,
                 qint64 size = 10, SendOutcome outcome = SendOutcome::sent) {
        valueOf(await(lan().addRecord(MessageDB::toCompanion(SentFileRecord{
            .id = id, .fileName = name, .fileType = type, .path = path, .fileSize = size,
            .timestamp = kTime.addSecs(secondsAfter), .status = sendOutcomeCode(outcome)}))));
    }
    // Type 1 stands for a message that carries files and type 0 for a text. The time matters for
    // the files too, since a cloud file's row has none of its own.
    void cloudMessage(const QString& msgId, qint64 type, int secondsAfter) {
        valueOf(await(messages().saveLocalMsg({.msgId = msgId, .msgType = type, .msgData = QString(),
                                              .timestamp = kTime.addSecs(secondsAfter), .userId = 1, .status = 0})));
    }
    // Links the file to its message by msgId alone; the message need not exist, which is how an
    // orphan row is made. The type is a number here, 14 giving apk and an unknown 400 giving
    // other. Returns the row's id.
    qint64 cloudFile(const QString& fileId, const QString& msgId, const QString& name, const QString& path, qint64 code) {
        return valueOf(await(cloudFiles().saveLocalFileMsg(
            {.fileId = fileId, .msgId = msgId, .fileName = name, .fileType = code, .fileSize = 20, .noWait = true,
             .getUrl = QString(), .fileLocalPath = path, .isUpload = false, .percent = 1, .fileHandleMsg = QString()})));
    }
    // The returned row id is what a test hands to the notifier to mark this download as still
    // active.
    qint64 driveFile(const QString& name, const QString& path, const QString& type, int secondsAfter) {
        return valueOf(await(drive().addRecord({.fileName = name, .fileType = type, .fileSize = 30,
                                               .webdavClientId = QStringLiteral("drive"), .panPath = u'/' + name,
                                               .localPath = path, .timestamp = kTime.addSecs(secondsAfter)})));
    }

    // Each call replaces the notifier made before it, so a reference from an earlier call is no
    // longer valid afterwards.
    FileManagerProviderNotifier& notifier(FileManagerProviderNotifier::ActiveDriveTransfers active = {}) {
        notifier_ = std::make_unique<FileManagerProviderNotifier>(std::make_unique<DatabaseFileManagerStore>(database()),
                                                                  std::move(active));
        return *notifier_;
    }

    // Turns the callback into a return value by running the event loop until it is called. If no
    // answer comes within 30 seconds, the result is an error, so the callers' ASSERT on ok() stops
    // the test there.
    Status refresh(FileManagerProviderNotifier& files) {
        std::optional<Status> status;
        files.refreshData([&](Status s) { status = std::move(s); });
        EXPECT_TRUE(processEventsUntil([&] { return status.has_value(); }, 30000));
        return status.value_or(Status(Error{QStringLiteral("no answer")}));
    }

    MessageEntityDao lan() { return MessageEntityDao(database()); }
    LocalMsgDao messages() { return LocalMsgDao(database()); }
    LocalFileMsgDao cloudFiles() { return LocalFileMsgDao(database()); }
    PanEntityDao drive() { return PanEntityDao(database()); }
    std::unique_ptr<FileManagerProviderNotifier> notifier_;
};

TEST_F(FileManagerDatabase, ListsExistingFilesOfEverySourceNewestFirstAndPrunesTheGone) {
    lanFile(QStringLiteral("l1"), QStringLiteral("lan.png"), file(QStringLiteral("lan.png")), QStringLiteral("image"), 1);
    lanFile(QStringLiteral("l2"), QStringLiteral("moved.pdf"), missing(QStringLiteral("moved.pdf")), QStringLiteral("pdf"), 2);
    // A text shares the table with the LAN file records but has no file, so it must be neither
    // listed nor mistaken for a record whose file is gone.
    valueOf(await(lan().addRecord(MessageDB::toCompanion(DirectMessageRecord{
        .id = QStringLiteral("t1"), .messageType = 1, .data = QStringLiteral("a text"), .timestamp = kTime}))));
    cloudMessage(QStringLiteral("msg-files"), 1, 5);
    cloudMessage(QStringLiteral("msg-text"), 0, 6);
    cloudFile(QStringLiteral("file-01"), QStringLiteral("msg-files"), QStringLiteral("app.apk"), file(QStringLiteral("app.apk")), 14);
    cloudFile(QStringLiteral("file-02"), QStringLiteral("msg-files"), QStringLiteral("odd.bin"), file(QStringLiteral("odd.bin")), 400);
    // This row is of a message with files and its path is missing, so it is the one cloud row that
    // should be pruned.
    const qint64 goneCloud =
        cloudFile(QStringLiteral("file-03"), QStringLiteral("msg-files"), QStringLiteral("lost.mp4"), missing(QStringLiteral("lost.mp4")), 11);
    // This file and the next are missing as well, but one belongs to a text message and the other
    // to no stored message. Pruning by path alone would delete them.
    cloudFile(QStringLiteral("file-04"), QStringLiteral("msg-text"), QStringLiteral("of-text.txt"), missing(QStringLiteral("t")), 13);
    cloudFile(QStringLiteral("file-05"), QStringLiteral("msg-none"), QStringLiteral("orphan.txt"), missing(QStringLiteral("o")), 13);
    driveFile(QStringLiteral("drive.mp4"), file(QStringLiteral("drive.mp4")), QStringLiteral("video/mp4"), 3);
    driveFile(QStringLiteral("gone.txt"), missing(QStringLiteral("gone.txt")), QStringLiteral("text"), 4);

    FileManagerProviderNotifier& files = notifier();
    ASSERT_TRUE(refresh(files).ok());
    // The offsets give the order: the two cloud files at 5 seconds, the drive file at 3, the LAN
    // file at 1. The cloud files share their message's time and stay in the order they were saved.
    EXPECT_EQ(names(files.state()), (QStringList{QStringLiteral("app.apk"), QStringLiteral("odd.bin"),
                                                 QStringLiteral("drive.mp4"), QStringLiteral("lan.png")}));
    // The sizes come from the rows. Adding up the files on disk, 10 bytes each, would give 40 and
    // not 80.
    EXPECT_EQ(files.totalSize(), 20 + 20 + 30 + 10);
    const auto& entries = files.state().entries;
    EXPECT_EQ(entries[0].fileType, FileType::apk);
    EXPECT_EQ(entries[0].source, FileManagerEntrySource::cloudAssistant);
    EXPECT_EQ(entries[0].time, kTime.addSecs(5));  // the message's time
    EXPECT_EQ(entries[1].fileType, FileType::other);
    EXPECT_EQ(entries[2].fileType, FileType::video);
    EXPECT_EQ(entries[2].source, FileManagerEntrySource::cloudDisk);
    EXPECT_EQ(entries[3].fileType, FileType::image);
    EXPECT_EQ(entries[3].source, FileManagerEntrySource::localNetwork);

    // Rows of gone files are deleted; the text message and the files of text or unknown messages stay.
    EXPECT_FALSE(valueOf(await(lan().getByMsgId(QStringLiteral("l2")))).has_value());
    EXPECT_TRUE(valueOf(await(lan().getByMsgId(QStringLiteral("t1")))).has_value());
    const auto cloudRows = valueOf(await(cloudFiles().getAll()));
    // Five rows were saved and one pruned.
    EXPECT_EQ(cloudRows.size(), 4u);
    EXPECT_TRUE(std::none_of(cloudRows.begin(), cloudRows.end(), [&](const auto& row) { return row.id == goneCloud; }));
    // Pruning a file's row leaves its message alone, so both messages remain.
    EXPECT_EQ(valueOf(await(messages().getAll())).size(), 2u);
    EXPECT_EQ(valueOf(await(drive().getAll())).size(), 1u);
}

// All four records point at one existing file, so only their status can decide which is listed.
// The three others have size 100, so counting even one of them would lift the total from 10 to at
// least 110.
TEST_F(FileManagerDatabase, FilesWhoseSendingDidNotEndWellAreNeitherListedNorCountedNorPruned) {
    const QString kept = file(QStringLiteral("kept.bin"));
    lanFile(QStringLiteral("sent"), QStringLiteral("sent.bin"), kept, QStringLiteral("other"), 1, 10);
    lanFile(QStringLiteral("cancelled"), QStringLiteral("c.bin"), kept, QStringLiteral("other"), 2, 100, SendOutcome::cancelled);
    lanFile(QStringLiteral("failed"), QStringLiteral("f.bin"), kept, QStringLiteral("other"), 3, 100, SendOutcome::failed);
    lanFile(QStringLiteral("skipped"), QStringLiteral("s.bin"), kept, QStringLiteral("other"), 4, 100, SendOutcome::skipped);

    FileManagerProviderNotifier& files = notifier();
    ASSERT_TRUE(refresh(files).ok());
    EXPECT_EQ(names(files.state()), QStringList{QStringLiteral("sent.bin")});
    EXPECT_EQ(files.totalSize(), 10);
    for (const char* id : {"cancelled", "failed", "skipped"})
        EXPECT_TRUE(valueOf(await(lan().getByMsgId(QString::fromLatin1(id)))).has_value()) << id;
}

// A download that is queued or running may have no file at its final path yet. Its row looks just
// like that of a deleted file, and only the set of active ids tells the two apart: the first row
// stays, the second is pruned, and neither is listed.
TEST_F(FileManagerDatabase, RecordsOfQueuedOrRunningDownloadsAreKept) {
    const qint64 running = driveFile(QStringLiteral("coming.zip"), missing(QStringLiteral("coming.zip")), QStringLiteral("other"), 1);
    driveFile(QStringLiteral("gone.zip"), missing(QStringLiteral("gone.zip")), QStringLiteral("other"), 2);
    FileManagerProviderNotifier& files = notifier([running] { return QSet<qint64>{running}; });
    ASSERT_TRUE(refresh(files).ok());
    EXPECT_TRUE(files.state().entries.empty());
    const auto rows = valueOf(await(drive().getAll()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, running);
}

// Two records from different sources name the same file. Removing one entry takes both from the
// list, so the total falls from 50 to 10, but only the LAN record is deleted from its table.
TEST_F(FileManagerDatabase, RemovingAnEntryTakesEveryEntryOfItsPathButOnlyItsOwnRecord) {
    const QString shared = file(QStringLiteral("shared.png"), 10);
    lanFile(QStringLiteral("l1"), QStringLiteral("shared.png"), shared, QStringLiteral("image"), 1);
    driveFile(QStringLiteral("shared.png"), shared, QStringLiteral("image/png"), 2);
    lanFile(QStringLiteral("l2"), QStringLiteral("other.png"), file(QStringLiteral("other.png")), QStringLiteral("image"), 3);
    FileManagerProviderNotifier& files = notifier();
    ASSERT_TRUE(refresh(files).ok());
    ASSERT_EQ(files.state().entries.size(), 3u);
    EXPECT_EQ(files.totalSize(), 10 + 30 + 10);

    // Copied, because the removal changes the list this entry is in. Index 2 is the LAN entry:
    // other.png is at 3 seconds, the drive's shared.png at 2 and the LAN's at 1.
    const FileManagerEntry lanEntry = files.state().entries[2];
    ASSERT_EQ(lanEntry.source, FileManagerEntrySource::localNetwork);
    std::optional<Status> removed;
    files.removeEntry(lanEntry, false, [&](Status s) { removed = s; });
    ASSERT_TRUE(processEventsUntil([&] { return removed.has_value(); }));
    EXPECT_EQ(names(files.state()), QStringList{QStringLiteral("other.png")});
    EXPECT_EQ(files.totalSize(), 10);
    // The second argument of removeEntry was false, so the file on disk has to survive.
    EXPECT_TRUE(QFile::exists(shared));
    EXPECT_FALSE(valueOf(await(lan().getByMsgId(QStringLiteral("l1")))).has_value());
    EXPECT_EQ(valueOf(await(drive().getAll())).size(), 1u);

    // The drive record and the file are still there: the next refresh lists it again.
    ASSERT_TRUE(refresh(files).ok());
    EXPECT_EQ(names(files.state()), (QStringList{QStringLiteral("other.png"), QStringLiteral("shared.png")}));
}

TEST_F(FileManagerDatabase, RemovingWithTheFileDeletesItAndAGoneFileOnlyLosesItsRecord) {
    const QString path = file(QStringLiteral("doomed.txt"));
    lanFile(QStringLiteral("l1"), QStringLiteral("doomed.txt"), path, QStringLiteral("text"), 1);
    FileManagerProviderNotifier& files = notifier();
    ASSERT_TRUE(refresh(files).ok());
    ASSERT_EQ(files.state().entries.size(), 1u);
    // A copy that outlives the entry in the list, so the second round can ask for the removal of
    // something no longer listed.
    const FileManagerEntry entry = files.state().entries[0];

    for (int round = 0; round < 2; ++round) {  // the second time the file is gone already
        std::optional<Status> removed;
        files.removeEntry(entry, true, [&](Status s) { removed = s; });
        ASSERT_TRUE(processEventsUntil([&] { return removed.has_value(); }));
        EXPECT_TRUE(removed->ok());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(files.state().entries.empty());
        // In the second round the entry is no longer in the list. Taking its 10 bytes off once
        // more would show here as -10.
        EXPECT_EQ(files.totalSize(), 0);
    }
}

// A store whose answers the test releases in any order.
class ControlledStore : public FileManagerStore {
public:
    // Leaves the future open and keeps its promise, so a refresh hangs at its read until the test
    // sets the answer.
    Future<Result<FileManagerRows>> readAll() override {
        auto [future, promise] = Future<Result<FileManagerRows>>::make();
        reads.push_back(promise);
        return future;
    }
    // Deletions succeed at once, which leaves the reads as the only step whose timing a test has
    // to steer.
    Future<Status> deleteGone(const GoneFileRows&) override {
        auto [future, promise] = Future<Status>::make();
        promise.set(Status());
        return future;
    }
    Future<Status> deleteRecord(const FileManagerEntry&) override {
        auto [future, promise] = Future<Status>::make();
        promise.set(Status());
        return future;
    }

    // In the order of the calls: reads[0] belongs to the first refresh, reads[1] to the second.
    std::vector<Promise<Result<FileManagerRows>>> reads;
};

// Needs a home directory for real files but no database, as the rows are built by hand and handed
// over through the store's promises.
class OverlappingRefreshes : public TempHome {
protected:
    // Ids and seconds count up together, so a later file is newer and is listed earlier: {a, d}
    // comes out as d, a. The files are created empty, because they only have to exist; the sizes
    // are those in the rows.
    FileManagerRows rowsOf(std::initializer_list<std::pair<const char*, qint64>> files) {
        FileManagerRows rows;
        int second = 0;
        for (const auto& [name, size] : files) {
            const QString path = homePath() + u'/' + QString::fromUtf8(name);
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            rows.driveTransfers.push_back({.id = ++second, .fileName = QString::fromUtf8(name), .fileType = QStringLiteral("other"),
                                           .fileSize = size, .localPath = path, .timestamp = kTime.addSecs(second)});
        }
        return rows;
    }
};

// The two refreshes overlap, and the later one must win in both orders of answering. The older
// answer would give three files and a total of 6, the newer one d and a with 40 + 1 = 41.
TEST_F(OverlappingRefreshes, TheNewestRefreshDecidesWhateverOrderTheAnswersComeIn) {
    for (const bool olderAnswersLast : {false, true}) {
        auto store = std::make_unique<ControlledStore>();
        // Taken before the store is moved into the notifier, which owns it from then on; the
        // reference is good for as long as the notifier lives.
        ControlledStore& answers = *store;
        FileManagerProviderNotifier files(std::move(store));
        std::vector<int> ended;
        files.refreshData([&](Status) { ended.push_back(1); });
        files.refreshData([&](Status) { ended.push_back(2); });
        // Both reads are open at the same time, so the second refresh did not wait for the first.
        ASSERT_EQ(answers.reads.size(), 2u);
        const FileManagerRows older = rowsOf({{"a", 1}, {"b", 2}, {"c", 3}});
        const FileManagerRows newer = rowsOf({{"a", 1}, {"d", 40}});
        if (olderAnswersLast) {
            answers.reads[1].set(newer);
            // Waits for one refresh to end before the other answer is released, so the order of
            // handling is the one this round is meant to test.
            ASSERT_TRUE(processEventsUntil([&] { return ended.size() == 1; }));
            answers.reads[0].set(older);
        } else {
            answers.reads[0].set(older);
            ASSERT_TRUE(processEventsUntil([&] { return ended.size() == 1; }));
            answers.reads[1].set(newer);
        }
        // The outdated refresh has to call its callback too; without that, whoever started it
        // would wait forever.
        ASSERT_TRUE(processEventsUntil([&] { return ended.size() == 2; }));
        EXPECT_EQ(names(files.state()), (QStringList{QStringLiteral("d"), QStringLiteral("a")})) << olderAnswersLast;
        EXPECT_EQ(files.totalSize(), 41) << olderAnswersLast;
    }
}

TEST_F(OverlappingRefreshes, AFailedReadLeavesTheListAsItWas) {
    auto store = std::make_unique<ControlledStore>();
    ControlledStore& answers = *store;
    FileManagerProviderNotifier files(std::move(store));
    std::vector<Status> ended;
    files.refreshData([&](Status s) { ended.push_back(s); });
    // The first refresh must succeed and end before the second starts, so that there is a list and
    // a total to lose.
    answers.reads[0].set(rowsOf({{"kept", 5}}));
    ASSERT_TRUE(processEventsUntil([&] { return ended.size() == 1; }));
    files.refreshData([&](Status s) { ended.push_back(s); });
    answers.reads[1].set(Error{QStringLiteral("disk I/O error")});
    ASSERT_TRUE(processEventsUntil([&] { return ended.size() == 2; }));
    // The error reaches the caller through the status, while the entry and its 5 bytes stay.
    EXPECT_FALSE(ended[1].ok());
    EXPECT_EQ(names(files.state()), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(files.totalSize(), 5);
}

// A downloaded drive file is of the kind its recorded type names, else of the kind its name
// gives, as files from anywhere else are: servers list text files without a type or as bytes.
TEST(FileManagerDriveKinds, ATypeTheServerDidNotGiveComesFromTheName) {
    // A usable type beats the name, as clip.bin with video/mp4 shows, and parameters such as the
    // charset do not disturb it. An empty type and application/octet-stream both fall back to the
    // extension, whose case does not matter.
    const struct {
        const char* type;
        const char* name;
        FileType kind;
    } cases[] = {
        {"", "notes.txt", FileType::text},
        {"application/octet-stream", "readme.md", FileType::text},
        {"text/plain; charset=utf-8", "no extension", FileType::text},
        {"", "photo.JPG", FileType::image},
        {"video/mp4", "clip.bin", FileType::video},
        {"", "data.bin", FileType::other},
    };
    FileManagerRows rows;
    int id = 0;
    // Each row is a second older than the one before, so newest-first sorting keeps the order of
    // the cases and entry i can be compared with case i.
    for (const auto& c : cases)
        rows.driveTransfers.push_back({.id = ++id, .fileName = QString::fromUtf8(c.name), .fileType = QString::fromUtf8(c.type),
                                       .localPath = QString::fromUtf8(c.name), .timestamp = kTime.addSecs(-id)});
    // The check for existence is replaced by one that says yes to everything, so no files have to
    // be created for these rows.
    const FileManagerListing listing = buildFileManagerListing(rows, {}, [](const QString&) { return true; });
    ASSERT_EQ(listing.state.entries.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(listing.state.entries[i].fileType, cases[i].kind) << cases[i].type << " " << cases[i].name;
}

TEST(FileManagerMedia, GalleryHoldsVideosOnlyWhereItCanPlayThem) {
    auto store = std::make_unique<ControlledStore>();
    ControlledStore& answers = *store;
    FileManagerProviderNotifier files(std::move(store));
    bool done = false;
    files.refreshData([&](Status) { done = true; });
    FileManagerRows rows;
    // Deletes its files when it goes out of scope, so it has to live until the refresh has checked
    // that they exist.
    QTemporaryDir dir;
    int id = 0;
    // Names are the ids: 1 and 4 are images, 2 is a video and 3 a PDF. Times go down as ids go up,
    // so the list runs from 1 to 4.
    for (const char* type : {"image", "video", "pdf", "image"}) {
        const QString path = dir.filePath(QString::number(++id));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        rows.driveTransfers.push_back({.id = id, .fileName = QString::number(id), .fileType = QString::fromUtf8(type),
                                       .localPath = path, .timestamp = kTime.addSecs(-id)});
    }
    answers.reads[0].set(rows);
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    // The PDF is missing everywhere, and the video, 2, is left out on Linux only.
    const struct Case {
        Platform platform;
        QStringList expected;
    } cases[] = {
        {Platform::Linux, {QStringLiteral("1"), QStringLiteral("4")}},
        {Platform::MacOs, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}},
        {Platform::Android, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}},
    };
    // The platform is an argument, so all three cases can be checked on whatever system runs the
    // test.
    for (const Case& c : cases) {
        QStringList shown;
        for (const FileManagerEntry& entry : files.getMediaEntries(c.platform)) shown << entry.name;
        EXPECT_EQ(shown, c.expected);
    }
}

}  // namespace
}  // namespace qm::test
