// A conversation of 10,000 entries (texts, files and pictures, sent and received) in the chat list
// with the real entry views: how long the conversation takes to open, to page back to its oldest
// entry, how long a frame of scrolling takes with every row loaded, how many entry views are alive
// while scrolling, and what one new message costs at the bottom of the long conversation.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/release/bench/chat_scroll_bench
#include "bench_support.h"
#include "cpu_use.h"
#include "core/cloud/unify_message_provider.h"
#include "core/db/app_database.h"
#include "core/db/message_db.h"
#include "core/db/message_entity_dao.h"
#include "ui/chat/chat_list_view.h"
#include "ui/chat/chat_message_services.h"
#include "ui/chat/chat_messages_model.h"
#include "ui/chat/custom_device_message_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The number of rows written to the table, and also the row count checked once all pages are
// loaded. The new message takes its time from it too, so the three stay in step when the count
// changes.
const int kEntries = qm::bench::sized(10'000, 200);
const qm::ChatUser kMe{QStringLiteral("me"), QStringLiteral("Me")};
const QString kPeerDid = QStringLiteral("peer");
// A fixed start keeps the timestamps equal from run to run. Entry i lies i seconds after it, so
// the order of the ids is also the order in time.
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1700000000);

// The did and alias are those the stored rows carry for the other side, so the timeline looked up
// for this device is the one filled below.
qm::Device peer() {
    qm::Device device;
    device.did = kPeerDid;
    device.alias = QStringLiteral("Peer");
    device.ip = QStringLiteral("10.0.0.7");
    device.port = 53317;
    return device;
}

QString makePicture(const QTemporaryDir& dir, int i) {
    const QString path = dir.filePath(QStringLiteral("picture-%1.png").arg(i));
    QImage image(640, 480, QImage::Format_RGB32);
    // The hue has to stay within 0 to 359, so it wraps: entry 342 gets hue 342 and entry 362 gets
    // hue 2.
    image.fill(QColor::fromHsv(i % 360, 160, 220));
    qm::bench::check(image.save(path), "write a picture");
    return path;
}

QString makeFile(const QTemporaryDir& dir, int i) {
    const QString path = dir.filePath(QStringLiteral("file-%1.bin").arg(i));
    QFile file(path);
    qm::bench::check(file.open(QIODevice::WriteOnly), "write a file");
    file.write("x");
    return path;
}

// Half texts, the rest files with every twentieth a picture; sent and received alternate. Written
// to the history table, as the program finds them at start.
void fillConversation(qm::MessageEntityDao dao, const QTemporaryDir& files) {
    // The rows are collected first and handed over in one call, and the wait at the end makes sure
    // they are stored before the provider reads its history.
    std::vector<qm::MessageEntityTbCompanion> rows;
    for (int i = 0; i < kEntries; ++i) {
        const QString id = QStringLiteral("entry-%1").arg(i);
        const QDateTime time = kStart.addSecs(i);
        const bool mine = i % 2 == 0;
        const QString me = QStringLiteral("Me");
        const QString them = QStringLiteral("Peer");
        // The remainder picks the kind and the parity picks the side, so both kinds occur in both
        // directions: 0 is a sent text, 1 a received text, 2 a sent file and 3 a received file.
        if (i % 4 < 2) {
            const QString text = QStringLiteral("message %1 with a few words to wrap in its bubble").arg(i);
            rows.push_back(qm::MessageDB::toCompanion(
                mine ? qm::DirectMessageRecord{id, qm::DirectMessageEntry::text, text, me, kMe.id, them, kPeerDid, 1, time, false}
                     : qm::DirectMessageRecord{id, qm::DirectMessageEntry::text, text, them, kPeerDid, me, kMe.id, 1, time, false}));
            continue;
        }
        // A number with i % 20 == 2 also has i % 4 == 2, so a picture always falls into the file
        // half, and being even it is a sent one: entries 2, 22, 42 and so on.
        const bool picture = i % 20 == 2;
        const QString path = picture ? makePicture(files, i) : makeFile(files, i);
        const QString name = path.section(u'/', -1);
        const QString type = picture ? QStringLiteral("image") : QStringLiteral("other");
        rows.push_back(mine ? qm::MessageDB::toCompanion(qm::SentFileRecord{id, name, type, path, 1, them, kPeerDid, time})
                            : qm::MessageDB::toCompanion(
                                  qm::ReceivedFileRecord{id, name, type, std::nullopt, path, false, 1, them, kPeerDid, time}));
    }
    qm::bench::check(qm::bench::wait(qm::MessageDB::saveRows(dao, std::move(rows))).ok(), "write the conversation");
}

double millisecondsOf(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// One pass handles what is pending, and that work can post further events, such as a layout
// followed by a paint. Three passes let such chains run out. It does not sleep, so a result that
// arrives later from another thread is not waited for.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Both folders are declared before the database and the view, so they are removed after those
    // are destroyed.
    QTemporaryDir home;
    QTemporaryDir files;
    qm::AppDatabase database(qm::AppDatabase::Options{.folder = home.path()});
    qm::UnifyMessageProvider provider(qm::MessageEntityDao(database), kMe, {});
    fillConversation(qm::MessageEntityDao(database), files);
    qm::bench::check(qm::bench::wait(provider.initHistory()).ok(), "read the conversation");
    const qm::Device device = peer();
    const qm::PeerTimeline* timeline = provider.timelineOf(device);
    // The timeline holds at most kHeldEntries, the newest ones. A longer conversation leaves the
    // rest in the table, to be paged in below.
    qm::bench::check(timeline && timeline->size() == std::min<std::size_t>(kEntries, qm::UnifyMessageProvider::kHeldEntries),
                     "the newest entries in the timeline");

    qm::ChatMessageServices services;
    services.conversationOf = [&provider](const qm::Device& of) { return provider.wholeConversation(qm::timelineKey(of)); };
    QElapsedTimer timer;
    timer.start();
    qm::ChatMessagesModel model(provider, qm::timelineKey(device));
    // The view calls this whenever it needs a widget for an entry. It captures device and services
    // by reference, so both must outlive the view. The flag after the entry is true for messages
    // of our own.
    qm::ChatListView view(model, [&](const qm::UnifyMessage& entry, QWidget* parent) -> QWidget* {
        return new qm::CustomDeviceMessageWidget(device, kMe, entry, entry.author().id == kMe.id, services, parent);
    });
    view.resize(600, 800);
    view.show();
    // The events that showing the view has posted are handled before the clock is read, so their
    // work counts as part of opening.
    settle();
    const double openMs = millisecondsOf(timer);

    // The application thread's own CPU time beside the wall time: on a loaded machine the wall
    // time also counts the waits for a core.
    const double cpuBefore = qm::bench::cpuSecondsIn(QStringLiteral("/proc/thread-self/stat"));
    timer.start();
    // Starts at 1 because opening has already brought in the newest page.
    int pages = 1;
    // Pages past what the timeline holds are read back from the table.
    while (model.canLoadMore() || model.loading()) {
        // A read from the table is under way and its rows arrive through the event loop. Sleeping
        // until the next event lets them in without spinning, which would also inflate the CPU
        // figure.
        if (!model.canLoadMore()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            continue;
        }
        model.loadMore();
        ++pages;
    }
    settle();
    const double loadAllMs = millisecondsOf(timer);
    // This is read after the wall time, so the /proc access is not part of it. The kernel counts
    // in clock ticks, 10 ms each at the usual 100 a second, too coarse for a single page but
    // usable over the whole run.
    const double loadAllCpuMs = (qm::bench::cpuSecondsIn(QStringLiteral("/proc/thread-self/stat")) - cpuBefore) * 1000;
    const QString loadAverage = qm::bench::loadAverage();
    qm::bench::check(model.rowCount() == kEntries, "every row loaded");

    QScrollBar* bar = view.verticalScrollBar();
    std::vector<double> frames;
    int mostLive = 0;
    QElapsedTimer frame;
    for (int step = 0; step <= 400; ++step) {
        frame.start();
        // Multiplying before dividing keeps the steps even: with a maximum of 1000, step 1 gives 2
        // and step 200 gives 500, while 1000 / 400 first would already round to 2. The maximum is
        // read anew each step, as the range can change while rows are laid out.
        bar->setValue(bar->maximum() * step / 400);
        // repaint() paints at once, inside the measured frame, where update() would merely
        // schedule it.
        view.viewport()->repaint();
        QCoreApplication::processEvents();
        frames.push_back(millisecondsOf(frame));
        mostLive = std::max(mostLive, view.liveWidgets());
    }
    // After sorting the 401 times, index 200 is the median and the last one is the worst.
    std::sort(frames.begin(), frames.end());

    // The view stands at the bottom before the clock starts, so the jump there is not charged to
    // the new message.
    bar->setValue(bar->maximum());
    settle();
    timer.start();
    const QString id = QStringLiteral("entry-new");
    // Its time is one second after the newest stored entry, so it belongs in the last row, which
    // is where the check below looks for it.
    provider.putDirectMessage({id, qm::DirectMessageEntry::text, QStringLiteral("one more"), QStringLiteral("Peer"), kPeerDid,
                               QStringLiteral("Me"), kMe.id, 1, kStart.addSecs(kEntries), false},
                              true);
    settle();
    const double newMessageMs = millisecondsOf(timer);
    qm::bench::check(model.entryAt(model.rowCount() - 1).getId() == id, "the new message at the bottom");

    std::printf("conversation: %d entries (half texts, a twentieth pictures)\n", kEntries);
    std::printf("open with the newest page shown: %.1f ms\n", openMs);
    std::printf("all %d pages loaded: %.1f ms (%.3f ms a page; application thread CPU %.3f ms a page; load average %s)\n",
                pages, loadAllMs, loadAllMs / pages, loadAllCpuMs / pages, qPrintable(loadAverage));
    std::printf("scroll frame with every row loaded: median %.2f ms, worst %.2f ms (target below 16 ms)\n",
                frames[frames.size() / 2], frames.back());
    std::printf("entry views alive while scrolling: at most %d of %d rows\n", mostLive, kEntries);
    std::printf("a new message at the bottom of the long conversation: %.2f ms\n", newMessageMs);
    return 0;
}
