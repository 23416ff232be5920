// Local database throughput: received-file history saves into a history table that already holds
// 100,000 rows, and the reads the file manager makes for its lists.
//
//   db_bench [saves]   (default 10000)
#include "bench_support.h"
#include "core/db/app_database.h"
#include "core/db/local_file_msg_dao.h"
#include "core/db/local_msg_dao.h"
#include "core/db/message_db.h"
#include "core/db/pan_entity_dao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace qm;
using bench::check;
using bench::wait;

const int kPrefilledRows = qm::bench::sized(100'000, 500);
const int kPrefilledCloudAndDriveRows = qm::bench::sized(2'000, 50);

// Id, name and path all derive from i, so calling it twice with one number describes the same
// stored row: 7 gives entry-7, IMG_7.jpg and 1,000,007 bytes. Callers choose between a replacement
// and a new row through the number alone.
ReceivedFileRecord receivedFile(int i) {
    return {.id = QStringLiteral("entry-%1").arg(i),
            .fileName = QStringLiteral("IMG_%1.jpg").arg(i),
            .fileType = QStringLiteral("image"),
            .path = QStringLiteral("/home/user/Downloads/IMG_%1.jpg").arg(i),
            .fileSize = 1'000'000 + i,
            .senderAlias = QStringLiteral("Phone"),
            .senderDeviceId = QStringLiteral("sp_0123456789abcdef"),
            .timestamp = QDateTime::currentDateTime()};
}

void prefill(AppDatabase& database) {
    // All history rows go into one transaction. Outside one, SQLite would commit after each
    // insert, and filling the table would take far longer.
    const auto done = database.run([](SqliteConnection& c) {
        c.transaction([&] {
            for (int i = 0; i < kPrefilledRows; ++i) {
                MessageEntityDao::Statements::addRecord(c, MessageDB::toCompanion(receivedFile(i)));
            }
        });
    });
    check(wait(done).ok(), "prefill history");
    LocalMsgDao messages(database);
    LocalFileMsgDao files(database);
    PanEntityDao drives(database);
    // The futures of these writes are not kept; the drain after the loop is what waits for them.
    // The message id ties each file row to its message row.
    for (int i = 0; i < kPrefilledCloudAndDriveRows; ++i) {
        const QString msgId = QStringLiteral("cloud-msg-%1").arg(i);
        messages.saveCloudMsg(1, {.msgId = msgId, .msgType = 1, .msgData = QStringLiteral("{}"),
                                  .timestamp = QDateTime::currentDateTime()}, 1);
        files.saveLocalFileMsg({.fileId = QStringLiteral("cloud-file-%1").arg(i), .msgId = msgId,
                                .fileName = QStringLiteral("f.bin"), .fileType = 400, .fileSize = i, .noWait = false,
                                .getUrl = QString(), .fileLocalPath = QStringLiteral("/tmp/f%1").arg(i),
                                .isUpload = false, .percent = 1.0, .fileHandleMsg = QString()});
        drives.addRecord({.fileName = QStringLiteral("d.bin"), .fileType = QStringLiteral("other"), .fileSize = i,
                          .webdavClientId = QStringLiteral("drive"), .panPath = QStringLiteral("/d/%1").arg(i),
                          .localPath = QStringLiteral("/tmp/d%1").arg(i), .timestamp = QDateTime::currentDateTime()});
    }
    // Nothing of the prefill may still be queued when the timed saves begin, or they would pay for
    // it.
    check(database.drain(std::chrono::minutes(5)), "prefill cloud and drive rows");
}

// Multiplying by 1e9 first makes this floating-point arithmetic: 10,000 saves in 2,000,000,000 ns
// give 5000 a second.
double perSecond(int count, qint64 nanoseconds) { return count * 1e9 / double(nanoseconds); }

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int saves = argc > 1 ? std::atoi(argv[1]) : 10'000;
    // Declared before the database, so the folder is removed after the database has been
    // destroyed.
    QTemporaryDir folder;
    check(folder.isValid(), "temporary folder");
    AppDatabase database(AppDatabase::Options{.folder = folder.path()});
    MessageEntityDao history(database);

    QElapsedTimer timer;
    timer.start();
    prefill(database);
    std::printf("prefilled %d history rows and %d cloud message, cloud file and drive rows in %.2f s\n",
                kPrefilledRows, kPrefilledCloudAndDriveRows, timer.nsecsElapsed() / 1e9);

    // Each save awaited before the next, as the receive history does; every other one replaces a stored row.
    timer.restart();
    for (int i = 0; i < saves; ++i) {
        // Even turns hit a prefilled id, odd ones a new id past the prefilled range: with 100,000
        // rows, turn 2 rewrites entry-14 and turn 3 adds entry-100003. The factor 7 spreads the
        // rewrites over the table; with 10,000 saves the last is 69,986, so none repeats.
        const int id = i % 2 == 0 ? i * 7 % kPrefilledRows : kPrefilledRows + i;
        check(wait(MessageDB::saveFileReceiveMessage(history, receivedFile(id))).ok(), "save");
    }
    const qint64 awaited = timer.nsecsElapsed();
    std::printf("%d received-file saves, each awaited: %.0f saves/s\n", saves, perSecond(saves, awaited));

    // The same number handed over at once, as a burst of finished files would be.
    timer.restart();
    // The futures are kept so that all saves can be handed over before the first is waited for,
    // which lets them queue up behind each other.
    std::vector<Future<Status>> pending;
    pending.reserve(saves);
    // The ids start at twice the prefilled count, past those of the awaited run as long as there
    // are no more saves than prefilled rows. Each save of the burst then adds a row: from 200,000
    // on, against at most 109,999 before.
    for (int i = 0; i < saves; ++i) pending.push_back(MessageDB::saveFileReceiveMessage(history, receivedFile(2 * kPrefilledRows + i)));
    // The order of waiting does not matter to the time, since the loop ends when the slowest save
    // is done. A single failure ends the benchmark.
    for (const auto& future : pending) check(wait(future).ok(), "burst save");
    const qint64 burst = timer.nsecsElapsed();
    std::printf("%d received-file saves, handed over together: %.0f saves/s\n", saves, perSecond(saves, burst));

    // The file manager's lists: the history (capped at 100,000 rows), cloud messages and files, drive records.
    timer.restart();
    // Each read is awaited before the next begins, so the printed time is the sum of the four.
    const auto rows = wait(history.getList());
    const auto messages = wait(LocalMsgDao(database).getAll());
    const auto files = wait(LocalFileMsgDao(database).getAll());
    const auto drives = wait(PanEntityDao(database).getAll());
    check(rows.ok() && messages.ok() && files.ok() && drives.ok(), "file manager lists");
    std::printf("file manager lists: %zu history, %zu message, %zu file and %zu drive rows read in %.1f ms\n",
                rows->size(), messages->size(), files->size(), drives->size(), timer.nsecsElapsed() / 1e6);

    check(database.drain(std::chrono::seconds(30)), "drain");
    return 0;
}
