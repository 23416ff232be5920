/*
 * Checks how received files are named, written and cleaned up: taken names are numbered, nothing
 * is made outside the destination folder, and partial uploads of ended processes are removed. The
 * fixture works on a real temporary folder with "dest" one level inside it, so anything that
 * escapes shows up next to "dest". Sink tests start a write and run the event loop until the
 * completion callback fills an optional, while createReceivedFile and saveWholeFile return their
 * result directly. Buffers reach the sink as string views, so each one here outlives the wait.
 */
#include "core/foundation/file_names.h"
#include "core/foundation/app_paths.h"
#include "core/foundation/outside_name.h"
#include "core/lan/partial_uploads.h"
#include "core/lan/received_file.h"
#include "support/event_loop.h"
#include "support/hostile_names.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm {
namespace {

// A trailing "-<digits>" is replaced, not extended: "scan-7.png" with count 2 becomes
// "scan-2.png". "file-" has no digits after its dash, so it keeps the dash and gains "-2". Only
// the last dot starts the extension, which is why "archive.tar.GZ" becomes "archive.tar-4.gz" and
// ".bashrc", with an empty base, becomes "-2.bashrc".
TEST(WithCount, NumbersTheBaseAndLowersTheExtension) {
    const struct {
        const char* name;
        int count;
        const char* expected;
    } cases[] = {
        {"photo.JPG", 2, "photo-2.jpg"},   {"report-1.pdf", 3, "report-3.pdf"}, {"README", 2, "README-2"},
        {".bashrc", 2, "-2.bashrc"},       {"a-b-3.TXT", 2, "a-b-2.txt"},       {"file-", 2, "file--2"},
        {"scan-7.png", 2, "scan-2.png"},   {"archive.tar.GZ", 4, "archive.tar-4.gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withCount(QString::fromUtf8(c.name), c.count), QString::fromUtf8(c.expected)) << c.name;
}

// Its own HOME: the lists of partial uploads live in the data folder.
class ReceivedFileTest : public test::TempHome {
protected:
    // One level below the temporary folder, so that a name such as "../a.png" would land in a
    // place the test owns and can list.
    QString dest() const { return dir_.filePath(QStringLiteral("dest")); }
    void SetUp() override {
        TempHome::SetUp();
        ASSERT_TRUE(QDir().mkpath(dest()));
    }
    // Looks at the top level of the destination only; a partial upload in a subfolder is not
    // found. QDir::Hidden is needed because the partial names are hidden and a plain listing
    // leaves them out.
    QStringList partialFiles() const {
        QStringList found;
        for (const QString& name : QDir(dest()).entryList(QDir::Files | QDir::Hidden))
            if (isPartialUploadName(name)) found << name;
        return found;
    }
    // Makes the parent folders as well, and fills the file with "old", the content later checks
    // compare with to prove a file was not overwritten. The ASSERT returns from this helper only,
    // so the calling test goes on after a failure.
    void touch(const QString& relative) {
        QDir().mkpath(QFileInfo(dest() + u'/' + relative).path());
        QFile file(dest() + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // Lists what lies directly beside the destination, without descending. Hidden and System widen
    // the listing to dot files and special files, so that few kinds of stray entry can go
    // unnoticed.
    QStringList everything() const {
        QStringList found;
        QDir root(dir_.path());
        for (const QFileInfo& info : root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            found << info.fileName();
        return found;
    }
    // Deleted with all its content when the fixture is destroyed. GoogleTest builds a new fixture
    // for each test, so no test sees files of another.
    QTemporaryDir dir_;
};

TEST_F(ReceivedFileTest, RefusesNamesThatLeaveTheDestinationOrCarryNoFile) {
    // The length 5 is passed for the "nul" name because the text holds a zero character; without
    // it the string would end at "nul" and be an ordinary name. "a/" and the empty name carry no
    // file part, while "a//b" and "./a" hold an empty or dot step.
    const QString names[] = {
        QStringLiteral("../a.png"),       QStringLiteral("album/../../a.png"), QStringLiteral("/etc/passwd"),
        QStringLiteral("C:evil.txt"),     QStringLiteral("c:/x.txt"),          QStringLiteral("a/"),
        QStringLiteral(""),               QStringLiteral("a//b"),              QStringLiteral("./a"),
        QStringLiteral("."),              QStringLiteral(".."),                QString::fromUtf8("nul\0x", 5),
        QStringLiteral("tab\there"),      QStringLiteral("line\nbreak"),
    };
    for (const QString& name : names) {
        const auto created = createReceivedFile(dest(), name);
        EXPECT_FALSE(created.ok()) << name.toStdString();
    }
    // A name must be refused before any of its folders is made: "album/../../a.png" may not leave
    // "album" behind, nor "a//b" an empty "a".
    EXPECT_TRUE(QDir(dest()).isEmpty());
    EXPECT_EQ(everything(), QStringList{QStringLiteral("dest")});
}

TEST_F(ReceivedFileTest, HostileNamesOfferedOverTheLanStayInTheDestinationOrAreRefused) {
    // The same path is given to escapedInto after the loop, so that one check covers all the names
    // together.
    const QString outside = dir_.filePath(QStringLiteral("outside"));
    test::plantLinks(dest(), outside);
    for (const test::HostileName& hostile : test::hostileNames()) {
        const auto created = createReceivedFile(dest(), hostile.name);
        // Folders of a folder send are kept, so only a "\" (an ordinary character here) passes.
        const bool passes = hostile.label == "backslash" || hostile.label == "backslash-parent";
        // The message prints the path of a name that was wrongly accepted, or the error of one
        // that was wrongly refused. Being an ASSERT, it stops at the first mismatch.
        ASSERT_EQ(created.ok(), passes) << hostile.label << ": " << (created ? created->path : created.error().message).toStdString();
        // Success hands over an open descriptor which the caller has to close; a refusal has
        // neither descriptor nor path to look at.
        if (!created) continue;
        ::close(created->fd);
        EXPECT_TRUE(test::namesPlaceIn(dest(), created->path)) << hostile.label;
        EXPECT_TRUE(liesInFolder(dest(), created->path)) << hostile.label;
    }
    EXPECT_EQ(test::escapedInto(outside), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(dest() + QStringLiteral("/a"))) << "no folder of a path too long to hold a file";
}

TEST_F(ReceivedFileTest, NoFolderIsMadeOutsideTheDestinationWhateverLinksLieInside) {
    const QString outside = dir_.filePath(QStringLiteral("outside"));
    // The folder has to exist. Were the links broken, creating a file through them would fail for
    // that reason and the test would prove nothing.
    QDir().mkpath(outside);
    QDir().mkpath(dest() + QStringLiteral("/real"));
    touch(QStringLiteral("plain.txt"));
    // One link sits at the first step of a path and the other below a real folder, so checking
    // only the first step would not be enough.
    for (const char* link : {"/link", "/real/link"})
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(dest() + QLatin1String(link)).constData()), 0);
    // A link to a folder inside the destination is refused as well: the walk never follows one.
    ASSERT_EQ(::symlink(QFile::encodeName(dest() + QStringLiteral("/real")).constData(),
                        QFile::encodeName(dest() + QStringLiteral("/inner")).constData()), 0);
    // "link/new/deeper/a.txt" would need new folders behind the link, so it catches code that
    // makes folders first and checks the place afterwards. "plain.txt/a.txt" uses an existing file
    // as if it were a folder.
    const QString offered[] = {
        QStringLiteral("link/a.txt"),          QStringLiteral("link/new/deeper/a.txt"), QStringLiteral("real/link/a.txt"),
        QStringLiteral("real/link/new/a.txt"), QStringLiteral("inner/a.txt"),           QStringLiteral("plain.txt/a.txt"),
    };
    for (const QString& name : offered) {
        const auto created = createReceivedFile(dest(), name);
        EXPECT_FALSE(created.ok()) << name.toStdString();
    }
    EXPECT_TRUE(QDir(outside).isEmpty()) << QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
    // "inner/a.txt" would have landed here, since "inner" is a link to "real".
    EXPECT_TRUE(QDir(dest() + QStringLiteral("/real")).entryList(QDir::Files).isEmpty());
}

TEST_F(ReceivedFileTest, AMissingDestinationIsMadeAgain) {
    // Both "dest" and "album" are missing now, so the one call has to make the destination as well
    // as the folder named in the offer.
    QDir(dest()).removeRecursively();
    const auto created = createReceivedFile(dest(), QStringLiteral("album/a.txt"));
    ASSERT_TRUE(created.ok()) << created.error().message.toStdString();
    ::close(created->fd);
    EXPECT_TRUE(QFileInfo(dest() + QStringLiteral("/album/a.txt")).isFile());
}

TEST_F(ReceivedFileTest, NumbersTakenNamesAndNeverTouchesExistingFiles) {
    // Counting starts at 2 and goes up until a name is free: with "photo.JPG" and "photo-2.jpg"
    // taken, the third file becomes "photo-3.jpg". The number already in a name is not the
    // starting point, so a second "scan-7.png" is saved as "scan-2.png". In "album/2024/a.png"
    // only the file is numbered; the folders are kept.
    const struct {
        QStringList existing;
        QString offered;
        QString expected;
    } cases[] = {
        {{}, QStringLiteral("new.txt"), QStringLiteral("new.txt")},
        {{QStringLiteral("photo.JPG")}, QStringLiteral("photo.JPG"), QStringLiteral("photo-2.jpg")},
        {{QStringLiteral("photo.JPG"), QStringLiteral("photo-2.jpg")}, QStringLiteral("photo.JPG"), QStringLiteral("photo-3.jpg")},
        {{QStringLiteral("scan-7.png")}, QStringLiteral("scan-7.png"), QStringLiteral("scan-2.png")},
        {{QStringLiteral("album/2024/a.png")}, QStringLiteral("album/2024/a.png"), QStringLiteral("album/2024/a-2.png")},
        {{}, QStringLiteral("deep/er/x"), QStringLiteral("deep/er/x")},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder, so the number given depends on its own existing
        // files alone.
        QDir(dest()).removeRecursively();
        QDir().mkpath(dest());
        for (const QString& name : c.existing) touch(name);
        const auto created = createReceivedFile(dest(), c.offered);
        ASSERT_TRUE(created.ok()) << c.offered.toStdString() << created.error().message.toStdString();
        ::close(created->fd);
        EXPECT_EQ(created->path, dest() + u'/' + c.expected);
        for (const QString& name : c.existing) {
            QFile old(dest() + u'/' + name);
            // The result needs no check of its own: from a file that did not open readAll returns
            // nothing, which differs from "old".
            old.open(QIODevice::ReadOnly);
            EXPECT_EQ(old.readAll(), "old") << name.toStdString();
        }
    }
}

TEST_F(ReceivedFileTest, SavesWithModificationTimeAndRemovesAFailedFile) {
    // The first case has no chunks at all: a finished body of zero bytes must still produce an
    // empty file. The third gets a time as well, although its body is cut and no file may remain.
    struct Case {
        std::vector<QByteArray> chunks;
        bool bodyComplete;
        std::optional<qint64> lastModified;
        bool whole = false;  // handed over in one piece, as a small body that came with its request
    } const cases[] = {
        {{}, true, std::nullopt},
        {{"hello ", "world"}, true, 1700000000123},
        {{"partial"}, false, 1700000000123},
        {{"all at once"}, true, 1700000000456, true},
    };
    for (const auto& c : cases) {
        SaveFileOptions options;
        options.lastModifiedMilli = c.lastModified;
        auto sink = std::make_shared<ReceivedFileSink>(dest(), QStringLiteral("f.bin"), std::move(options),
                                                       QCoreApplication::instance());
        // Joined here both as the expected content and as the buffer of the whole write. It lives
        // until the end of the loop pass, past the wait for the outcome.
        QByteArray all;
        for (const auto& chunk : c.chunks) all += chunk;
        std::optional<Status> outcome;
        if (c.whole) {
            sink->writeWhole(std::string_view(all.constData(), all.size()), [&](Status s) { outcome = s; });
        } else {
            // Chunks are handed over without waiting for the callback of the one before, so the
            // sink must keep their order itself.
            for (const auto& chunk : c.chunks) sink->write(std::string_view(chunk.constData(), chunk.size()), [] {});
            // The status tells the sink whether the body arrived in full. An error here has to
            // make the save fail even though every write before it was accepted.
            sink->finish(c.bodyComplete ? Status() : Status(Error{QStringLiteral("cut")}), [&](Status s) { outcome = s; });
        }
        ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }));
        // The condition is never true, so this only runs events until the limit of 50 is reached.
        // Work still queued after the outcome gets to run before the files are examined.
        test::processEventsUntil([] { return false; }, 50);
        const QString path = dest() + QStringLiteral("/f.bin");
        if (c.bodyComplete) {
            EXPECT_TRUE(outcome->ok());
            EXPECT_EQ(sink->path(), path);
            QFile saved(path);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), all);
            EXPECT_EQ(sink->written(), all.size());
            if (c.lastModified) {
                // Compared in milliseconds: the 123 at the end of 1700000000123 would be lost if
                // the time were restored in whole seconds.
                EXPECT_EQ(QFileInfo(path).lastModified().toMSecsSinceEpoch(), *c.lastModified);
            }
            // Frees the name for the next case, which would otherwise be saved as "f-2.bin" and
            // miss the expected path.
            QFile::remove(path);
        } else {
            EXPECT_FALSE(outcome->ok());
            EXPECT_FALSE(QFile::exists(path));
            // The seven bytes of "partial" were offered, but a failed save counts none of them.
            EXPECT_EQ(sink->written(), 0);
        }
    }
}

TEST_F(ReceivedFileTest, TheFileIsMadeAndWrittenOffTheCallingThread) {
    const QByteArray body(32 * 1024, 'b');  // a small body that came with its request
    // Stays empty if onCreated is not called, which is checked apart from the comparison of
    // threads. It is read only after the outcome has arrived.
    std::optional<std::thread::id> madeOn;
    SaveFileOptions options;
    options.onCreated = [&madeOn](const QString&) { madeOn = std::this_thread::get_id(); };
    auto sink = std::make_shared<ReceivedFileSink>(dest(), QStringLiteral("album/small.bin"), std::move(options),
                                                   QCoreApplication::instance());
    std::optional<Status> outcome;
    sink->writeWhole(std::string_view(body.constData(), body.size()), [&](Status s) { outcome = s; });
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok());
    ASSERT_TRUE(madeOn.has_value());
    EXPECT_NE(*madeOn, std::this_thread::get_id());
    QFile saved(dest() + QStringLiteral("/album/small.bin"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);

    // A name that cannot be saved fails the body and leaves nothing behind.
    auto refused = std::make_shared<ReceivedFileSink>(dest(), QStringLiteral("../out.bin"), SaveFileOptions{},
                                                      QCoreApplication::instance());
    std::optional<Status> refusedOutcome;
    refused->writeWhole(std::string_view(body.constData(), body.size()), [&](Status s) { refusedOutcome = s; });
    // The refusal too comes through the callback, so the events have to run before there is
    // anything to check.
    ASSERT_TRUE(test::processEventsUntil([&] { return refusedOutcome.has_value(); }));
    EXPECT_FALSE(refusedOutcome->ok());
    EXPECT_TRUE(refused->path().isEmpty());
    // "../out.bin" seen from "dest" is this path in the temporary folder.
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("out.bin"))));
}

TEST_F(ReceivedFileTest, AFileSystemThatRefusesTheTimeKeepsTheWholeFile) {
    // Atomic so that the hook may run on another thread than the one reading the count.
    std::atomic<int> attempts = 0;
    const auto refuseTime = [&attempts](const QString&, qint64) {
        ++attempts;
        return Status(Error{QStringLiteral("Could not set the modification time: Operation not permitted")});
    };
    // Both routes into the sink are covered: chunks followed by finish, and the whole body at
    // once.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole" : "streamed");
        SaveFileOptions options;
        options.lastModifiedMilli = 1700000000123;
        options.restoreModificationTime = refuseTime;
        auto sink = std::make_shared<ReceivedFileSink>(dest(), QStringLiteral("kept.bin"), std::move(options),
                                                       QCoreApplication::instance());
        const QByteArray body = "every byte arrived";
        std::optional<Status> outcome;
        if (whole) {
            sink->writeWhole(std::string_view(body.constData(), body.size()), [&](Status s) { outcome = s; });
        } else {
            sink->write(std::string_view(body.constData(), body.size()), [] {});
            sink->finish(Status(), [&](Status s) { outcome = s; });
        }
        ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }));
        // The hook returned an error, yet the save counts as a success: a missing time is no
        // reason to drop complete data.
        EXPECT_TRUE(outcome->ok()) << outcome->error().message.toStdString();
        // The path is asked of the sink because the file of the first pass is still there, so the
        // second pass is given a numbered name.
        QFile saved(sink->path());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), body);
    }
    // One attempt for each of the two saves, so a refused time is not tried again.
    EXPECT_EQ(attempts, 2);
}

TEST_F(ReceivedFileTest, AnUploadIsWrittenUnderAHiddenNameAndNeverReplacesAFileThatAppeared) {
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete" : "cut");
        QDir(dest()).removeRecursively();
        QDir().mkpath(dest());
        QString partial;  // written on the disk thread before `created` is set
        std::atomic<bool> created{false};
        SaveFileOptions options;
        options.lastModifiedMilli = 1700000000123;
        options.onCreated = [&](const QString& path) {
            partial = path;
            // Set after the path. Whoever reads true from the atomic also sees the finished
            // string, although that string is an ordinary one.
            created = true;
        };
        auto sink = std::make_shared<ReceivedFileSink>(dest(), QStringLiteral("f.bin"), std::move(options),
                                                       QCoreApplication::instance());
        const QByteArray first = "first part, ";
        sink->write(std::string_view(first.constData(), first.size()), [] {});
        // The file must exist before the folder is examined, and `partial` may not be read
        // earlier.
        ASSERT_TRUE(test::processEventsUntil([&] { return created.load(); }));
        // While the bytes arrive only the hidden file is there, and the offered name is free.
        EXPECT_EQ(QDir(dest()).entryList(QDir::Files), QStringList());
        ASSERT_EQ(partialFiles().size(), 1);
        // onCreated reports the hidden path, not the name the file gets in the end.
        EXPECT_EQ(dest() + u'/' + partialFiles()[0], partial);
        touch(QStringLiteral("f.bin"));  // appears meanwhile, made by someone else

        const QByteArray rest = "and the rest";
        sink->write(std::string_view(rest.constData(), rest.size()), [] {});
        std::optional<Status> outcome;
        // The final name is chosen at this point. "f.bin" was free when the upload began but is
        // taken now, so a complete upload moves on to "f-2.bin" and a cut one is deleted.
        sink->finish(complete ? Status() : Status(Error{QStringLiteral("cut")}), [&](Status s) { outcome = s; });
        ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->ok(), complete);
        EXPECT_EQ(partialFiles(), QStringList());
        QFile old(dest() + QStringLiteral("/f.bin"));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old");
        if (complete) {
            EXPECT_EQ(sink->path(), dest() + QStringLiteral("/f-2.bin"));
            QFile saved(sink->path());
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), first + rest);
            EXPECT_EQ(QFileInfo(saved).lastModified().toMSecsSinceEpoch(), 1700000000123);
        } else {
            // Hidden files are listed too, so a leftover of the cut upload would show beside the
            // other file.
            EXPECT_EQ(QDir(dest()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.bin")});
        }
    }
}

// A whole body saved on the calling thread keeps every promise of the sink: its name stays in the
// destination, a taken name is numbered and never replaced, the time is restored (or only logged
// when refused), and a failure leaves nothing behind.
TEST_F(ReceivedFileTest, AWholeBodySavedOnTheCallingThreadKeepsTheSinksRules) {
    const auto refuseTime = [](const QString&, qint64) { return Status(Error{QStringLiteral("not permitted")}); };
    // expectedBytes is the size announced beforehand. It matches the body in all cases but the
    // last, where "too long" has 8 bytes and 3 were announced, so the save has to fail.
    const struct {
        const char* label;
        QStringList existing;
        QString offered;
        QByteArray body;
        qint64 expectedBytes;
        bool timeRefused;
        QString savedAs;  // empty: the save fails
    } cases[] = {
        {"new name", {}, QStringLiteral("f.bin"), "hello", 5, false, QStringLiteral("f.bin")},
        {"taken name", {QStringLiteral("photo.JPG")}, QStringLiteral("photo.JPG"), "new", 3, false, QStringLiteral("photo-2.jpg")},
        {"folders", {}, QStringLiteral("album/2024/a.png"), "png", 3, false, QStringLiteral("album/2024/a.png")},
        {"empty body", {}, QStringLiteral("empty"), "", 0, false, QStringLiteral("empty")},
        {"time refused", {}, QStringLiteral("kept.bin"), "kept", 4, true, QStringLiteral("kept.bin")},
        {"leaves the destination", {}, QStringLiteral("../out.bin"), "x", 1, false, QString()},
        {"longer than offered", {}, QStringLiteral("long.bin"), "too long", 3, false, QString()},
    };
    const qint64 modified = 1700000000123;
    // umask can be read only by setting it, so it is set to 0 for a moment and put back by the
    // next call.
    const mode_t processUmask = ::umask(0);
    ::umask(processUmask);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(dest()).removeRecursively();
        QDir().mkpath(dest());
        for (const QString& name : c.existing) touch(name);
        std::optional<std::thread::id> madeOn;
        SaveFileOptions options;
        options.lastModifiedMilli = modified;
        options.expectedBytes = c.expectedBytes;
        options.onCreated = [&madeOn](const QString&) { madeOn = std::this_thread::get_id(); };
        if (c.timeRefused) options.restoreModificationTime = refuseTime;
        // Passed on without a call to open(), so saveWholeFile has to cope with a destination that
        // is not open yet.
        ReceiveDestination destination(dest());
        const Result<SavedFile> saved =
            saveWholeFile(destination, c.offered, std::string_view(c.body.constData(), c.body.size()), options);
        EXPECT_EQ(partialFiles(), QStringList());
        for (const QString& name : c.existing) {
            QFile old(dest() + u'/' + name);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), "old");
        }
        if (c.savedAs.isEmpty()) {
            EXPECT_FALSE(saved.ok());
            // A failed save may leave neither a file nor a folder, hidden or not; the listing has
            // to be just what was there before.
            EXPECT_EQ(QDir(dest()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), c.existing);
            EXPECT_EQ(everything(), QStringList{QStringLiteral("dest")});
            // The remaining checks read the saved file, which a failed save does not have.
            continue;
        }
        ASSERT_TRUE(saved.ok()) << saved.error().message.toStdString();
        // No waiting is needed as all the work happens inside the call. An empty optional equals
        // no thread id, so this also proves that onCreated ran.
        EXPECT_EQ(madeOn, std::this_thread::get_id());
        EXPECT_EQ(saved->path, dest() + u'/' + c.savedAs);
        EXPECT_EQ(saved->bytes, c.body.size());
        QFile file(saved->path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.body);
        // With a refused time the file keeps the moment of writing, which has no fixed value to
        // compare with.
        if (!c.timeRefused) {
            EXPECT_EQ(QFileInfo(file).lastModified().toMSecsSinceEpoch(), modified);
        }
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(saved->path).constData(), &status), 0);
        // The mask 0777 drops the file type bits. With a umask of 022 the expected rights are
        // 0644, and with 077 they are 0600.
        EXPECT_EQ(status.st_mode & 0777, 0644 & ~processUmask) << "the same rights as a file the sink writes";
    }
}

// A destination takes small files on the thread that has their bodies only once it is open and on
// a local disk, and never again after such a save stalled that thread.
TEST_F(ReceivedFileTest, ADestinationSavesQuicklyOnlyWhenOpenOnALocalDiskAndNeverSlow) {
    ReceiveDestination destination(dest());
    EXPECT_FALSE(destination.savesQuickly()) << "not open yet: where it lies is not known";
    ASSERT_TRUE(destination.open().ok());
    EXPECT_TRUE(destination.savesQuickly());
    // 300 microseconds do not count as a stall while the 50 milliseconds below do; the limit lies
    // somewhere between them.
    destination.saved(std::chrono::microseconds(300));
    EXPECT_TRUE(destination.savesQuickly());
    destination.saved(std::chrono::milliseconds(50));
    EXPECT_FALSE(destination.savesQuickly());
    // Opening again succeeds but must not clear what was learned from the slow save.
    ASSERT_TRUE(destination.open().ok());
    EXPECT_FALSE(destination.savesQuickly()) << "a slow destination stays slow";

    // A folder of the proc file system: it opens like any other but does not lie on a disk.
    ReceiveDestination kernel(QStringLiteral("/proc/self"));
    ASSERT_TRUE(kernel.open().ok());
    EXPECT_FALSE(kernel.savesQuickly());
}

TEST_F(ReceivedFileTest, PartialUploadsOfAProcessThatDiedAreRemovedAtTheNextStart) {
    // A process that has ended, whose pid nothing uses now.
    const pid_t gone = ::fork();
    // The child leaves through _exit, which skips exit handlers and buffered output inherited from
    // the test process.
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);

    touch(QStringLiteral("album/") + newPartialUploadName());
    // The name was made inside the call above, so it is read back from the folder, where it is the
    // only entry.
    const QString leftInFolder = dest() + QStringLiteral("/album/") + QDir(dest() + QStringLiteral("/album")).entryList(QDir::Files | QDir::Hidden)[0];
    const QString leftAtTop = dest() + u'/' + newPartialUploadName();
    const QString notOurs = dest() + QStringLiteral("/photo.jpg");
    const QString runningOnes = dest() + u'/' + newPartialUploadName();
    // touch takes paths relative to the destination, hence the bare file names. The upload in
    // "album" exists already.
    for (const QString& path : {leftAtTop, notOurs, runningOnes}) touch(QFileInfo(path).fileName());
    const QString lists = appSupportDir() + QStringLiteral("/partial-uploads");
    ASSERT_TRUE(QDir().mkpath(lists));
    // Writes a list in the form the clean-up reads: a file named after the process id, one encoded
    // path per line. The file closes when the lambda returns, so its content is on disk before the
    // clean-up starts.
    const auto writeList = [&](qint64 pid, const QStringList& paths) {
        QFile list(lists + QStringLiteral("/%1.list").arg(pid));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        for (const QString& path : paths) list.write(QFile::encodeName(path) + '\n');
    };
    // Two real leftovers, one file whose name is not that of a partial upload, and one path that
    // was never created.
    writeList(gone, {leftInFolder, leftAtTop, notOurs, dest() + u'/' + newPartialUploadName()});
    writeList(::getpid(), {runningOnes});  // this process is writing it now

    // Only files really removed are counted. "photo.jpg" stays although a list names it, so a
    // wrong list cannot delete an ordinary file, and the path without a file adds nothing.
    EXPECT_EQ(removeLeftoverPartialUploads(), 2);
    EXPECT_FALSE(QFile::exists(leftInFolder));
    EXPECT_FALSE(QFile::exists(leftAtTop));
    EXPECT_TRUE(QFile::exists(notOurs));
    EXPECT_TRUE(QFile::exists(runningOnes));
    // The list of the ended process goes once it is dealt with; that of the running process stays,
    // as its upload is not over.
    EXPECT_EQ(QDir(lists).entryList(QDir::Files), QStringList{QStringLiteral("%1.list").arg(::getpid())});
}

TEST_F(ReceivedFileTest, PartialUploadsOfAProcessKilledMomentsAgoAreRemovedAtOnce) {
    // Ended but not yet collected by its parent, as a process just killed can be.
    const pid_t killed = ::fork();
    if (killed == 0) ::_exit(0);
    ASSERT_GT(killed, 0);
    // In /proc/<pid>/stat the state follows the command name in parentheses, and Z marks a process
    // that has ended but is not collected. Without this wait the child might still count as
    // running.
    ASSERT_TRUE(test::processEventsUntil([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(killed));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
    }));

    const QString left = dest() + u'/' + newPartialUploadName();
    touch(QFileInfo(left).fileName());
    const QString lists = appSupportDir() + QStringLiteral("/partial-uploads");
    ASSERT_TRUE(QDir().mkpath(lists));
    QFile list(lists + QStringLiteral("/%1.list").arg(killed));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QFile::encodeName(left) + '\n');
    // Closed by hand because `list` stays in scope during the clean-up, which would otherwise find
    // the path still in the write buffer.
    list.close();

    // The process id still exists, so merely asking whether it is in use would take the process
    // for a running one. The child is collected only after this check, to keep it in that state.
    EXPECT_EQ(removeLeftoverPartialUploads(), 1);
    EXPECT_FALSE(QFile::exists(left));
    ::waitpid(killed, nullptr, 0);
}

}  // namespace
}  // namespace qm
