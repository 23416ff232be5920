// The file manager over 10,000 transferred files: how long a refresh takes (three tables read,
// every file tested, gone rows deleted), how long the tab takes to show its first page, to load
// every page and to filter, and how long a frame of scrolling takes with every row loaded.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/release/bench/file_manager_bench
#include "bench_support.h"
#include "core/db/app_database.h"
#include "core/db/local_file_msg_dao.h"
#include "core/db/local_msg_dao.h"
#include "core/db/message_db.h"
#include "core/db/message_entity_dao.h"
#include "core/db/pan_entity_dao.h"
#include "core/filemanager/file_manager_notifier.h"
#include "ui/filemanager/file_list_model.h"
#include "ui/filemanager/file_manager_tab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kEntries = qm::bench::sized(10'000, 200);
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1700000000);

// The files have to exist on disk, because a refresh tests each one and deletes the rows of those
// that are gone. Every tenth is a real picture: 20 gives file-20.png, 21 gives file-21.bin.
QString makeFile(const QTemporaryDir& dir, int i) {
    const bool picture = i % 10 == 0;
    const QString path = dir.filePath(QStringLiteral("file-%1.%2").arg(i).arg(picture ? u"png" : u"bin"));
    if (picture) {
        QImage image(320, 240, QImage::Format_RGB32);
        // Hues run from 0 to 359, so the number wraps: file 370 gets hue 10.
        image.fill(QColor::fromHsv(i % 360, 160, 220));
        image.save(path);
    } else {
        QFile file(path);
        qm::bench::check(file.open(QIODevice::WriteOnly), "write a file");
        file.write("x");
    }
    return path;
}

void fillDatabase(qm::AppDatabase& database, const QTemporaryDir& files) {
    const qm::MessageEntityDao lan(database);
    const qm::LocalMsgDao messages(database);
    const qm::LocalFileMsgDao cloudFiles(database);
    const qm::PanEntityDao drive(database);
    // The writes of all three tables return the same future type, so one list can hold them. They
    // are handed over without waiting in between and checked together at the end.
    std::vector<qm::Future<qm::Result<qint64>>> writes;
    for (int i = 0; i < kEntries; ++i) {
        const QString path = makeFile(files, i);
        const QString name = path.section(u'/', -1);
        // This has to stay the same test as in makeFile, so that the stored type agrees with the
        // file's content.
        const QString type = i % 10 == 0 ? QStringLiteral("image") : QStringLiteral("other");
        const QDateTime time = kStart.addSecs(i);
        // Spreads the entries evenly over the three sources: of 10,000, the first case takes 3334
        // and the other two 3333 each.
        switch (i % 3) {
        case 0:
            writes.push_back(lan.addRecord(qm::MessageDB::toCompanion(qm::SentFileRecord{
                .id = QStringLiteral("lan-%1").arg(i), .fileName = name, .fileType = type, .path = path,
                .fileSize = i * 1000, .timestamp = time})));
            break;
        case 1: {
            // Padding to six digits makes the order of the ids as text agree with their numbers:
            // msg-000010 comes after msg-000007, while msg-10 would come before msg-7.
            const QString msgId = QStringLiteral("msg-%1").arg(i, 6, 10, QLatin1Char('0'));
            writes.push_back(messages.saveLocalMsg({.msgId = msgId, .msgType = 1, .msgData = QString(),
                                                    .timestamp = time, .userId = 1, .status = 0}));
            // A cloud entry needs two rows, the message and its file, joined by the message id.
            // The total is therefore 13,333 writes for 10,000 entries.
            writes.push_back(cloudFiles.saveLocalFileMsg(
                {.fileId = QStringLiteral("file-%1").arg(i, 6, 10, QLatin1Char('0')), .msgId = msgId, .fileName = name,
                 .fileType = i % 10 == 0 ? 10 : 400, .fileSize = i * 1000, .noWait = true, .getUrl = QString(),
                 .fileLocalPath = path, .isUpload = false, .percent = 1, .fileHandleMsg = QString()}));
            break;
        }
        default:
            writes.push_back(drive.addRecord({.fileName = name, .fileType = type, .fileSize = i * 1000,
                                              .webdavClientId = QStringLiteral("drive"), .panPath = u'/' + name,
                                              .localPath = path, .timestamp = time}));
        }
    }
    for (const auto& write : writes) {
        const qm::Result<qint64> stored = qm::bench::wait(write);
        // The database's own message is printed first, because the check after it knows just a
        // fixed text and ends the process.
        if (!stored.ok()) std::fprintf(stderr, "%s\n", stored.error().message.toUtf8().constData());
        qm::bench::check(stored.ok(), "store a row");
    }
}

double millisecondsOf(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QTemporaryDir home;
    QTemporaryDir files;
    qm::AppDatabase database(qm::AppDatabase::Options{.folder = home.path()});
    fillDatabase(database, files);

    // The notifier owns its store, and the store works on the database. Declared in this order,
    // the tab is destroyed first, then the notifier, then the database.
    qm::FileManagerProviderNotifier notifier(std::make_unique<qm::DatabaseFileManagerStore>(database));
    qm::FileManagerTabServices services;
    // The tab and its menu get the same notifier, so both work on one list of entries.
    services.files = &notifier;
    services.menu.files = &notifier;
    qm::FileManagerTab tab(services);
    tab.resize(600, 800);
    tab.show();

    QElapsedTimer timer;
    timer.start();
    // The callback sets this through a reference, and the loop below keeps running events until it
    // has. Leaving the loop earlier would let the callback write to locals that may be gone.
    bool refreshed = false;
    notifier.refreshData([&](const qm::Status& status) {
        qm::bench::check(status.ok(), "refresh");
        refreshed = true;
    });
    while (!refreshed) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double refreshMs = millisecondsOf(timer);
    // All files exist, so the refresh may drop nothing, and the two rows of a cloud entry must
    // count as one.
    qm::bench::check(notifier.state().entries.size() == static_cast<std::size_t>(kEntries), "every entry listed");
    // No page has been requested here: the tab fills its first page itself when the notifier's
    // state changes. The check needs at least kPageSize entries.
    qm::bench::check(tab.model().rowCount() == qm::FileManagerTab::kPageSize, "first page shown");

    timer.start();
    int pages = 1;
    // No events are run between the calls, so each loadMore must add its rows before it returns;
    // noMore then ends the loop.
    while (!tab.noMore()) {
        tab.loadMore();
        ++pages;
    }
    const double loadAllMs = millisecondsOf(timer);
    qm::bench::check(tab.model().rowCount() == kEntries, "every row loaded");

    timer.start();
    // The search is timed as the work done inside setText, with no events run afterwards. Of
    // 10,000 names, 111 begin with this text: 99, 990 to 999 and 9900 to 9999.
    tab.searchField()->setText(QStringLiteral("file-99"));
    const double filterMs = millisecondsOf(timer);
    // The filter is taken away and the pages loaded again, so that scrolling runs over the full
    // list.
    tab.searchField()->clear();
    while (!tab.noMore()) tab.loadMore();

    QScrollBar* bar = tab.list()->verticalScrollBar();
    std::vector<double> frames;
    QElapsedTimer frame;
    for (int step = 0; step <= 400; ++step) {
        frame.start();
        // Goes from top to bottom in 401 positions. Multiplying first keeps them exact: a maximum
        // of 300 gives 150 at step 200, whereas 300 / 400 would be 0 throughout.
        bar->setValue(bar->maximum() * step / 400);
        // Paints immediately, so the cost falls inside this frame's time instead of in a later
        // event.
        tab.list()->viewport()->repaint();
        QCoreApplication::processEvents();
        frames.push_back(millisecondsOf(frame));
    }
    // Sorted, the middle element is the median and the last the slowest frame, which is how the
    // summary picks them.
    std::sort(frames.begin(), frames.end());

    std::printf("file manager: %d entries (a tenth of them pictures)\n", kEntries);
    std::printf("refresh, three tables read and every file tested: %.1f ms\n", refreshMs);
    std::printf("all %d pages loaded: %.1f ms (%.3f ms a page)\n", pages, loadAllMs, loadAllMs / pages);
    std::printf("search over the whole list: %.1f ms\n", filterMs);
    std::printf("scroll frame with every row loaded: median %.2f ms, worst %.2f ms (target below 16 ms)\n",
                frames[frames.size() / 2], frames.back());
    return 0;
}
